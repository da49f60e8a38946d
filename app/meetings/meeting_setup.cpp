#include "app/meetings/meeting_setup.hpp"

#include "app/meetings/meeting_claim.hpp"
#include "app/meetings/meeting_upload.hpp"
#include "quv-core/json/json.hpp"
#include "quv-core/log/log.hpp"

namespace quv::app {

namespace {

constexpr log::Logger kMeetingSetupLog{"quv_desktop_lib::meeting"};

}  // namespace

Expected<void, std::string> LabelEventEmitter::emit(std::string_view event, std::string payload_json) {
  auto payload = json::parse(payload_json);
  if (!payload) return unexpected(std::move(payload.error().message));
  app_.emit_to(label_, event, std::move(*payload));
  return {};
}

MeetingStoreResult<MeetingCapture> open_meeting_capture(const std::filesystem::path& data_dir,
                                                        const settings::MeetingWatch& watch) {
  auto store = open_meeting_store(data_dir);
  if (!store) return unexpected(std::move(store).error());
  auto [sender, receiver] = sync::make_channel<CaptionCommand>();
  return MeetingCapture{std::make_shared<MeetingState>(std::move(*store), watch, std::move(sender)),
                        std::move(receiver)};
}

bool start_meeting_captions(const fw::AppHandle& app, MeetingCapture& capture, OpenCaptionPlatform open_platform) {
  CaptionThreadInputs inputs;
  inputs.open_platform = std::move(open_platform);
  inputs.watch = meeting_watch_now(*capture.state);
  inputs.status = capture.state->status;
  inputs.meeting_window = std::make_shared<LabelEventEmitter>(app, std::string(kMeetingWindowLabel));
  auto thread = start_caption_thread(std::move(capture.captions), std::move(inputs));
  if (!thread) {
    kMeetingSetupLog.error("meeting capture: the caption thread didn't start");
    return false;
  }
  thread->detach();
  return true;
}

void start_meeting_upload_task(const fw::AppHandle& app, sync::Runtime& runtime, std::shared_ptr<host::ApiClient> api,
                               std::shared_ptr<host::TokenProvider> tokens, std::shared_ptr<MeetingState> state) {
  MeetingUploadContext context;
  context.api = std::move(api);
  context.tokens = std::move(tokens);
  context.state = std::move(state);
  context.meeting_window = std::make_shared<LabelEventEmitter>(app, std::string(kMeetingWindowLabel));
  start_meeting_upload(runtime, std::move(context));
}

std::shared_ptr<MeetingClaimSide> meeting_claim_side(std::shared_ptr<MeetingState> state) {
  return std::make_shared<MeetingStateClaim>(std::move(state));
}

}  // namespace quv::app
