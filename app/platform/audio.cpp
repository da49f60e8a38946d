#include "app/platform/audio.hpp"

namespace quv::app {

size_t sample_format_bytes(SampleFormat format) {
  switch (format) {
    case SampleFormat::I8:
    case SampleFormat::U8:
      return 1;
    case SampleFormat::I16:
    case SampleFormat::U16:
      return 2;
    case SampleFormat::I24:
    case SampleFormat::U24:
    case SampleFormat::I32:
    case SampleFormat::U32:
    case SampleFormat::F32:
      return 4;
    case SampleFormat::I64:
    case SampleFormat::U64:
    case SampleFormat::F64:
      return 8;
    case SampleFormat::Other:
      break;
  }
  return 0;
}

std::string_view audio_error_kind_name(AudioErrorKind kind) {
  switch (kind) {
    case AudioErrorKind::PermissionDenied:
      return "permission denied";
    case AudioErrorKind::DeviceNotAvailable:
      return "device not available";
    case AudioErrorKind::DeviceChanged:
      return "device changed";
    case AudioErrorKind::RealtimeDenied:
      return "realtime denied";
    case AudioErrorKind::Xrun:
      return "overrun or underrun";
    case AudioErrorKind::Other:
      break;
  }
  return "other";
}

}  // namespace quv::app
