#include "app/meetings/switch_on.hpp"

namespace quv::app {

namespace {

constexpr ElementPattern kPatterns[] = {ElementPattern::Invoke, ElementPattern::Toggle, ElementPattern::ExpandCollapse};

// Presses with the first pattern the element offers; false when it offers none or refuses.
bool press(ElementTree& tree, ElementTree::Node node) {
  for (ElementPattern pattern : kPatterns) {
    if (tree.has_pattern(node, pattern)) return tree.activate(node, pattern);
  }
  return false;
}

// One attempt; false when the attempts stop.
bool attempt(SwitchOnContext& context, SwitchOnResult& result, int& counter) {
  CaptionThreadState& state = context.state;
  const int64_t now = context.now_ms();
  if (!state.call) return false;
  state.gone.reset();
  state.ignored = false;
  const CurrentCall call = *state.call;
  auto elements = read_window_tree(context.client, call.window);
  if (!elements || elements->empty()) return false;
  if (captions::captions_region_present(call.app, *elements)) return false;
  ++counter;
  const auto target = captions::find_press_target(call.app, *elements);
  if (!target) return false;
  // Noted before the press, so an attempt whose press fails still counts as the thread's own.
  state.last_press_ms = now;
  const auto node = kept_handle(context.client, call.window, target->index);
  if (!node || !press(*context.client.tree, *node)) return false;
  result.pressed.push_back(target->kind);
  if (target->kind == captions::PressKind::Toggle) return false;
  context.pause(kSwitchOnPauseMs);
  return true;
}

}  // namespace

SwitchOnResult switch_captions_on(SwitchOnContext& context, bool live_captions) {
  const int64_t requested_ms = context.now_ms();
  SwitchOnResult result;
  int counter = 0;
  while (counter < kSwitchOnAttempts && attempt(context, result, counter)) {
  }
  const bool toggled = !result.pressed.empty() && result.pressed.back() == captions::PressKind::Toggle;
  if (live_captions && context.watch.live_captions && !toggled) {
    context.state.gone.reset();
    context.state.last_press_ms = requested_ms;
    result.live_captions_started = start_live_captions(context.live_captions);
  }
  return result;
}

}  // namespace quv::app
