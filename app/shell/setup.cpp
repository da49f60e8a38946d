#include "app/shell/setup.hpp"

#include <algorithm>

#include "app/commands/app_state.hpp"
#include "app/commands/ui_host.hpp"
#include "app/commands/sign_in.hpp"
#include "app/commands/windows.hpp"
#include "app/meetings/meeting_commands.hpp"
#include "app/meetings/meeting_setup.hpp"
#include "app/meetings/meeting_window_start.hpp"
#include "app/notifications/activation.hpp"
#include "app/notifications/activator.hpp"
#include "app/notifications/countdown.hpp"
#include "app/notifications/test_notification.hpp"
#include "app/shell/capture.hpp"
#include "app/shell/desktop_entry.hpp"
#include "app/shell/main_window.hpp"
#include "app/shell/quick_log.hpp"
#include "app/shell/shortcuts.hpp"
#include "app/shell/tray.hpp"
#include "app/shell/updates.hpp"
#include "app/tracking/framework_emitter.hpp"
#include "app/upload/store_claim.hpp"
#include "app/upload/upload_loop.hpp"
#include "app/voice/voice_state.hpp"
#include "framework/plugins/desktop.hpp"
#include "framework/tray.hpp"
#include "quv-core/log/log.hpp"
#include "quv-core/settings/file_store.hpp"
#include "quv-core/sync/runtime.hpp"
#include "quv-host/session/token_provider.hpp"

namespace quv::app {

namespace {

constexpr log::Logger kSetupLog{kShellLogTarget};
constexpr log::Logger kToastLog{kToastLogTarget};

// The desktop reaches the program by its identifier as well as by a second start: a launcher brings the main
// window, links go where a second start's go, and a notification's click goes where the notification centre's
// clicks go. Then one line says whether a click on a notification can start the program when it does not run.
void serve_desktop_application(const fw::AppHandle& app, const std::shared_ptr<Toasts>& toasts,
                               std::shared_ptr<DesktopApplication> application) {
  std::weak_ptr<fw::detail::Core> weak = app.core();
  auto on_main = [weak](std::function<void(const fw::AppHandle&)> work) {
    if (auto core = weak.lock()) {
      fw::AppHandle handle(std::move(core));
      handle.post([handle, work = std::move(work)] { work(handle); });
    }
  };
  ApplicationRoutes routes{
      [on_main] { on_main([](const fw::AppHandle& handle) { on_second_instance(handle, {}, {}); }); },
      [on_main](std::vector<std::string> links) {
        on_main([links = std::move(links)](const fw::AppHandle& handle) {
          // As the arguments of a second start that opens them.
          std::vector<std::string> args{handle.executable_path()};
          args.insert(args.end(), links.begin(), links.end());
          if (auto* deep_links = handle.plugin<fw::DeepLinkPlugin>("deep-link")) deep_links->handle_args(args);
          on_second_instance(handle, args, {});
        });
      },
      [toasts](std::string_view arguments) { toasts->activate(arguments); }};
  if (auto served = application->serve(std::move(routes)); !served) {
    kToastLog.warn("the desktop cannot reach the program by its name: {}", served.error().message());
  }
  app.manage_shared(std::move(application));
  const ClickRoute route = toasts->center().click_route();
  if (route.starts_program) {
    kToastLog.info("a click on a notification starts the program when it does not run: {}", route.how);
  } else {
    kToastLog.info("a click on a notification reaches the program only while it runs: {}", route.how);
  }
}

template <class T>
fw::Result<std::shared_ptr<T>> required_state(const fw::AppHandle& app, std::string_view what) {
  if (auto value = app.try_state<T>()) return value;
  return fw::fail(std::string(what) + " was read before it was managed");
}

}  // namespace

fw::Result<> setup_app(const fw::AppHandle& app) {
  auto runtime = required_state<sync::Runtime>(app, "the async runtime");
  if (!runtime) return quv::unexpected(runtime.error());
  const auto managed_parts = app.try_state<PlatformParts>();
  const PlatformParts platform = managed_parts ? *managed_parts : PlatformParts{};

  // 1-2. The data directory and the event outbox in it; the directory is made here.
  const std::filesystem::path data_dir = app.app_data_dir();
  auto outbox = open_outbox(data_dir, platform.clock);
  if (!outbox) return fw::fail(outbox.error().text());

  // 3. Settings: the one store of the process, shared by the tracker, the shortcuts and the capture.
  auto settings_store = std::make_shared<settings::FileStoreProvider>(data_dir);
  app.manage_shared<settings::StoreProvider>(settings_store);
  const settings::DesktopSettings loaded = settings::load_settings(*settings_store);

  // 4. The token provider over the interface host's session.
  auto ui_host = required_state<UiHost>(app, "the interface host");
  if (!ui_host) return quv::unexpected(ui_host.error());
  auto tokens = std::make_shared<host::HostTokenProvider>((*ui_host)->client);

  // 5-7. The HTTP client (TLS comes with it) and the API client.
  std::shared_ptr<host::ApiClient> api = host::ApiClient::create(tokens);
  if (!api) return fw::fail("the HTTP client can't start");

  // 8-9. The meeting store and meeting capture's state.
  auto meeting = open_meeting_capture(data_dir, loaded.meeting_capture);
  if (!meeting) return fw::fail(meeting.error().text());
  // 10. The caption thread; without it meeting capture goes on, and what is sent to the thread is dropped.
  start_meeting_captions(app, *meeting, platform.captions);
  // 11-12. The meeting upload; meeting capture's state for its commands.
  start_meeting_upload_task(app, **runtime, api, tokens, meeting->state);
  app.manage_shared(meeting->state);
  // 13. The hidden meeting window, once the main window has its first screen or a call is followed.
  create_meeting_window_when_due(app, **runtime, app.try_state<MeetingWindowStart>());

  // 14. The notification activator, reaching nudges and countdowns through slots filled below.
  auto toasts = std::make_shared<Toasts>(platform.notifications(), platform.clock);
  auto activation_slots = std::make_shared<ActivationSlots>();
  register_toast_activator(*toasts, activation_handler(activation_slots),
                           *platform.activator_registry(data_dir.parent_path()));
  // 15. Nudges.
  DesktopActions desktop = framework_desktop_actions(app);
  desktop.set_tray_tooltip = [core = std::weak_ptr<fw::detail::Core>(app.core())](const std::string& tooltip) {
    auto alive = core.lock();
    if (!alive) return false;
    auto tray = fw::tray_by_id(fw::AppHandle(std::move(alive)), kTrayIconId);
    if (!tray) return false;
    (void)tray->set_tooltip(tooltip);
    return true;
  };
  auto nudges = std::make_shared<NudgesState>(toasts, std::move(desktop), api, tokens, *runtime);
  *activation_slots->nudges.lock() = nudges;
  // 16. Countdowns.
  auto countdown = std::make_shared<CountdownState>(nudges, platform.clock);
  *activation_slots->countdown.lock() = countdown;
  start_countdown_ticker(countdown);
  app.manage_shared(countdown);
  // 17. The demo notification, for a whole "--demo-notification" argument.
  const std::vector<std::string>& args = app.args();
  if (std::find(args.begin(), args.end(), "--demo-notification") != args.end()) start_test_notification(nudges);

  // 18-19. The upload loop's wake-up and the live-message hook, which raises it.
  auto upload_wake = std::make_shared<UploadWake>();
  (*ui_host)->live.set_message_hook([nudges, upload_wake](std::string_view message) {
    live_message_hook(*nudges, [&upload_wake] { upload_wake->notify_one(); }, message);
  });
  // 20.
  app.manage_shared(nudges);

  // 21. The tray.
  if (auto tray = build_tray(app); !tray) return tray;

  // 22. Voice notes: the busy flag that also holds off automatic update installs.
  auto voice_busy = std::make_shared<std::atomic<bool>>(false);
  app.manage_shared(std::make_shared<VoiceState>(voice_busy, mic_backend_new(platform.audio())));

  // 23. Updates.
  start_updates(app, **runtime, UpdateCycleInputs{platform.clock, platform.idle(), voice_busy});

  // 24. The tracker thread, after a line on which platform readers it finds here.
  log_platform_backends();
  TrackerThreadInputs tracker_inputs{TrackerApp{settings_store, std::make_shared<FrameworkEventEmitter>(app)},
                                     *outbox, upload_wake, loaded, platform.tracker_sources, platform.clock};
  auto tracker = spawn_tracker_thread(std::move(tracker_inputs));
  if (!tracker) return fw::fail(tracker.error());

  // 25. The owner claim, following the signed-in user, for both stores.
  auto claim_retry = std::make_shared<sync::Notify>();
  start_owner_claim(**runtime, OwnerClaimInputs{(*ui_host)->client->session().subscribe_status(), tracker->sender,
                                                *outbox, upload_wake, meeting_claim_side(meeting->state),
                                                claim_retry});
  // 26. The upload loop.
  std::shared_ptr<UploadStatusSlot> upload =
      start_upload(**runtime, UploadLoopInputs{std::make_shared<FrameworkEventEmitter>(app), api, tokens, *outbox,
                                               tracker->sender, upload_wake, claim_retry, platform.clock});

  // 27.
  app.manage_shared(std::make_shared<AppState>(AppState{tracker->sender, tracker->status, upload, *outbox, api,
                                                       settings_store, platform.wifi(), platform.clock}));

  // 28. Sign-in links.
  auto* deep_links = app.plugin<fw::DeepLinkPlugin>("deep-link");
  if (!deep_links) return fw::fail("the deep-link plugin was read before it was managed");
  std::weak_ptr<fw::detail::Core> weak = app.core();
  app.listen(std::string(kDeepLinkEvent), [weak](const fw::Event& event) {
    if (auto core = weak.lock()) on_deep_link_urls(fw::AppHandle(std::move(core)), event.payload);
  });
  // The desktop hands links of our schemes (a browser's at the end of a Google sign-in) to this program.
  if (auto installed = install_link_handler(app); !installed) {
    kSetupLog.warn("links will not reach the program: {}", installed.error().message);
  } else if (*installed) {
    kSetupLog.info("the desktop opens quv: links with {}", app.executable_path());
  }

  // 29. The shortcuts and the small windows they open, and how the capture looks at the desktop.
  app.manage_shared(std::make_shared<CaptureDesktop>(CaptureDesktop{platform.desktop, platform.processes()}));
  app.manage_shared(std::make_shared<SmallWindowOpeners>(
      SmallWindowOpeners{open_quick_log_window, open_capture_note, meeting_window_create}));
  register_shortcuts_at_start(app, loaded);

  // The system's shutdown, announced ahead, ends the program as "Quit QUV" does, so the tracker stores its spans.
  std::unique_ptr<ShutdownWatch> shutdown = platform.shutdown_watch([weak] {
    if (auto core = weak.lock()) fw::AppHandle(std::move(core)).exit(0);
  });
  if (shutdown) app.manage_shared(std::shared_ptr<ShutdownWatch>(std::move(shutdown)));

  // 30. A quiet start leaves the main window hidden.
  if (auto hidden = hide_main_window_when_quiet(app, args); !hidden) return hidden;

  // 31. The desktop reaches the program by its identifier, and starts it for a notification's click where it can:
  // last, so that what a click needs is in place when the first one comes.
  serve_desktop_application(app, toasts, platform.application());

  kSetupLog.info("QUV desktop started");
  return {};
}

}  // namespace quv::app
