// The PulseAudio library of the microphone back end, where no sound server answers, and its table of sample formats.
#include "app/platform/linux/pulse_audio.hpp"

#include <gtest/gtest.h>
#include <pulse/sample.h>

#include "app/voice/mic_backend.hpp"

namespace quv::app::linux_platform {
namespace {

TEST(PulseAudio, WithoutASoundServerTheMicrophoneIsUnavailable) {
  auto host = pulse_audio_host("unix:/nonexistent/quv-test-pulse");
  auto device = host->default_input_device();
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error().kind, AudioErrorKind::DeviceNotAvailable) << device.error().text;
  auto backend = mic_backend_new(host);
  EXPECT_EQ(backend->probe(), VoicePermission::Unavailable);
  auto started = backend->start([](std::span<const float>) {});
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), MicError::NoMicrophone);
}

TEST(PulseAudio, OnlyTheFormatsTheBackEndTakesAreNamed) {
  const struct {
    pa_sample_format_t pulse;
    SampleFormat format;
  } cases[] = {{PA_SAMPLE_U8, SampleFormat::U8},           {PA_SAMPLE_S16NE, SampleFormat::I16},
               {PA_SAMPLE_S24_32NE, SampleFormat::I24},    {PA_SAMPLE_S32NE, SampleFormat::I32},
               {PA_SAMPLE_FLOAT32NE, SampleFormat::F32},   {PA_SAMPLE_S16RE, SampleFormat::Other},
               {PA_SAMPLE_S24NE, SampleFormat::Other},     {PA_SAMPLE_ALAW, SampleFormat::Other},
               {PA_SAMPLE_ULAW, SampleFormat::Other},      {PA_SAMPLE_FLOAT32RE, SampleFormat::Other}};
  for (const auto& c : cases) EXPECT_EQ(pulse_sample_format(c.pulse), c.format) << pa_sample_format_to_string(c.pulse);
}

}  // namespace
}  // namespace quv::app::linux_platform
