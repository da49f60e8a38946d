#include "quv-core/events/event.hpp"
#include "quv-core/os/identify.hpp"
#include "quv-core/text/text.hpp"

namespace quv {

// Normalisation comes first: it may shorten the name (".exe", "www."), and the clip must hold for what is stored.
std::string clip_utf16_200(std::string_view raw_name) { return clip_utf16(normalize_name(raw_name), kMaxAppUnits); }

}  // namespace quv
