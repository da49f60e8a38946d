// The tracker's status reaching the program's own listeners through a headless application.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "app/tracking/framework_emitter.hpp"
#include "app/tracking/status.hpp"
#include "framework/app.hpp"
#include "framework/headless/backend.hpp"

namespace quv::app {
namespace {

TEST(FrameworkEventEmitter, StatusFromAnotherThreadReachesNativeListenersOnTheMainThread) {
  fw::Builder builder(std::make_shared<fw::headless::HeadlessBackend>());
  fw::Context context;
  context.config.identifier = "com.example.tracker-emitter-test";
  auto built = builder.build(std::move(context));
  ASSERT_TRUE(built) << built.error().message;
  fw::App app = std::move(*built);

  std::promise<void> ready;
  std::thread loop([&] {
    app.run([&](const fw::AppHandle&, const fw::RunEvent& event) {
      if (event.kind == fw::RunEventKind::Ready) ready.set_value();
    });
  });
  ready.get_future().wait();

  std::mutex mutex;
  std::condition_variable heard;
  std::optional<fw::Event> received;
  bool on_main = false;
  fw::AppHandle handle = app.handle();
  handle.listen(std::string(kTrackerStatusEvent), [&](const fw::Event& event) {
    std::lock_guard lock(mutex);
    received = event;
    on_main = handle.on_main_thread();
    heard.notify_all();
  });

  const TrackerStatus status{TrackingState::Paused, 1714550400000, std::nullopt, std::nullopt, true, 3, {}};
  FrameworkEventEmitter emitter(handle);
  std::thread tracker([&] { EXPECT_TRUE(emitter.emit(kTrackerStatusEvent, tracker_status_json(status))); });
  tracker.join();
  EXPECT_FALSE(emitter.emit(kTrackerStatusEvent, "{not json"));

  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(heard.wait_for(lock, std::chrono::seconds(3), [&] { return received.has_value(); }));
    EXPECT_TRUE(on_main);
    EXPECT_FALSE(received->target);
    EXPECT_EQ(received->payload, *json::parse(tracker_status_json(status)));
  }
  handle.exit(0);
  loop.join();
}

}  // namespace
}  // namespace quv::app
