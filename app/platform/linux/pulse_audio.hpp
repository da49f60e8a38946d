// The audio library of the microphone back end on Linux: PulseAudio (or PipeWire's PulseAudio server) through
// libpulse. The default input device is the server's default source, its format the source's own (sample type,
// rate and channels); a stream records from it on the library's threaded main loop.
#pragma once

#include <memory>
#include <string>

#include "app/platform/audio.hpp"

namespace quv::app::linux_platform {

// `server`: empty for the user's default sound server.
std::shared_ptr<AudioHost> pulse_audio_host(std::string server = {});

// The sample format of a PulseAudio sample format (PA_SAMPLE_*), in this machine's byte order; Other for the
// formats the back end does not take (the other byte order, packed 24-bit, a-law, mu-law).
SampleFormat pulse_sample_format(int pa_format);

}  // namespace quv::app::linux_platform
