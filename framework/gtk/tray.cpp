#include "framework/gtk/tray.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>

#include "framework/gtk/status_notifier.hpp"

namespace quv::fw::gtk {

namespace {

MouseButton button_of(guint button) {
  if (button == GDK_BUTTON_MIDDLE) return MouseButton::Middle;
  if (button == GDK_BUTTON_SECONDARY) return MouseButton::Right;
  return MouseButton::Left;
}

// GDK speaks in application pixels; a monitor's scale turns them into physical ones.
int scale_at(int x, int y) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display ? gdk_display_get_monitor_at_point(display, x, y) : nullptr;
  return monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
}

constexpr std::string_view kFolderPrefix = "quv-tray-";

// A tray icon's folder in the user's runtime folder is locked by its process for the whole run. The lock goes with
// the process however it ends, so a folder nobody holds was left by one that could not remove it (a kill, a lost
// display): it is removed here, while it is held for that.
void remove_folders_left_behind(const std::filesystem::path& runtime) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(runtime, error)) {
    if (!entry.path().filename().string().starts_with(kFolderPrefix)) continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::error_code ignored;
      std::filesystem::remove_all(entry.path(), ignored);
    }
    ::close(fd);
  }
}

// Makes a folder of its own in `runtime` and locks it: the descriptor that holds the lock, -1 when none could be
// made. A folder another start removed as left behind between its making and its lock is made again.
int make_locked_folder(const std::filesystem::path& runtime, std::filesystem::path& made) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::string dir = (runtime / (std::string(kFolderPrefix) + "XXXXXX")).string();
    if (!g_mkdtemp_full(dir.data(), 0700)) return -1;
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && held.st_nlink > 0) {
      made = dir;
      return fd;
    }
    ::close(fd);
  }
  return -1;
}

class GtkTray : public NativeTray {
 public:
  GtkTray(TrayHost& host, const TrayIconSpec& spec)
      : host_(host), id_(spec.id), tooltip_(spec.tooltip), icon_(spec.icon), menu_(spec.menu) {}

  ~GtkTray() override {
    item_.reset();
    if (menu_widget_) gtk_widget_destroy(GTK_WIDGET(menu_widget_));
    if (status_icon_) {
      g_signal_handlers_disconnect_by_data(status_icon_, this);
      g_object_unref(status_icon_);
    }
    if (!icon_dir_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(icon_dir_, ignored);
    }
    if (icon_dir_lock_ >= 0) ::close(icon_dir_lock_);
  }

  Result<> build(const TrayIconSpec& spec) {
    if (icon_.width == 0 || icon_.height == 0 || icon_.rgba.size() != size_t{icon_.width} * icon_.height * 4) {
      return fail("the tray icon's image is malformed");
    }
    // In the user's runtime folder, which the session empties at its end; a folder an earlier run could not remove
    // goes at the next start.
    const std::filesystem::path runtime = g_get_user_runtime_dir();
    remove_folders_left_behind(runtime);
    icon_dir_lock_ = make_locked_folder(runtime, icon_dir_);
    if (icon_dir_lock_ < 0) return fail("the tray icon's directory cannot be made");
    const std::string icon_name = "quv-tray-" + id_;
    if (auto written = write_icon(icon_dir_ / (icon_name + ".png")); !written) return written;

    item_ = StatusNotifierItem::create(
        spec, icon_dir_.string(), icon_name,
        StatusNotifierItem::Callbacks{
            [this](MouseButton button, PhysicalPosition point) { on_item_clicked(button, point); },
            [this](const std::string& item_id) { choose(item_id); },
            [this](bool held) { show_status_icon(!held); }});
    // Without a session bus there is no watcher to wait for.
    if (!item_) show_status_icon(true);
    return {};
  }

  Result<> set_tooltip(const std::string& tooltip) override {
    tooltip_ = tooltip;
    if (item_) item_->set_tooltip(tooltip);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (status_icon_) gtk_status_icon_set_tooltip_text(status_icon_, tooltip.c_str());
    G_GNUC_END_IGNORE_DEPRECATIONS
    return {};
  }

  Result<> set_item_enabled(const std::string& item_id, bool enabled) override {
    MenuItem* item = find_menu_item(menu_, item_id);
    if (!item) return fail("menu item not found: " + item_id);
    item->enabled = enabled;
    if (item_) item_->set_item_enabled(item_id, enabled);
    return {};
  }

  Result<> insert_item(size_t position, const MenuItem& item) override {
    std::vector<MenuItem> after = menu_;
    after.insert(after.begin() + static_cast<std::ptrdiff_t>(std::min(position, after.size())), item);
    if (auto ids = check_menu_ids(after); !ids) return ids;
    menu_ = std::move(after);
    if (item_) item_->insert_item(position, item);
    return {};
  }

 private:
  Result<> write_icon(const std::filesystem::path& path) {
    GdkPixbuf* pixbuf = pixbuf_of_icon();
    GError* error = nullptr;
    gboolean saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
    g_object_unref(pixbuf);
    if (!saved) {
      std::string text = error ? error->message : "unknown error";
      if (error) g_error_free(error);
      return fail("the tray icon's image cannot be written: " + text);
    }
    return {};
  }

  // A pixbuf over the icon's pixels, which live as long as the tray.
  GdkPixbuf* pixbuf_of_icon() {
    return gdk_pixbuf_new_from_data(icon_.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon_.width),
                                    static_cast<int>(icon_.height), static_cast<int>(icon_.width * 4), nullptr,
                                    nullptr);
  }

  // A menu entry chosen in the desktop's menu or ours: only one that is there and enabled does something.
  void choose(const std::string& item_id) {
    if (menu_item_clickable(menu_, item_id)) host_.on_menu_item(id_, item_id);
  }

  // The host tells where the click was, not where the icon is: the point stands for the icon.
  void on_item_clicked(MouseButton button, PhysicalPosition point) {
    click(button, point, std::nullopt);
    if (button == MouseButton::Right) popup_menu(nullptr, point);
  }

  // A click as a press and then a release, as a mouse gives it.
  void click(MouseButton button, PhysicalPosition point, std::optional<Rect> rect) {
    for (bool released : {false, true}) {
      host_.on_icon_event(TrayIconEvent{id_, TrayEventKind::Click, button, released, point, rect});
    }
  }

  // ---- the status icon, while no watcher holds the item ----

  void show_status_icon(bool shown) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (!shown) {
      if (status_icon_) gtk_status_icon_set_visible(status_icon_, FALSE);
      return;
    }
    if (!status_icon_) {
      GdkPixbuf* pixbuf = pixbuf_of_icon();
      status_icon_ = gtk_status_icon_new_from_pixbuf(pixbuf);
      g_object_unref(pixbuf);
      gtk_status_icon_set_title(status_icon_, tooltip_.c_str());
      g_signal_connect(status_icon_, "button-press-event", G_CALLBACK(&GtkTray::on_status_button), this);
      g_signal_connect(status_icon_, "button-release-event", G_CALLBACK(&GtkTray::on_status_button), this);
    }
    gtk_status_icon_set_tooltip_text(status_icon_, tooltip_.c_str());
    gtk_status_icon_set_visible(status_icon_, TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }

  static gboolean on_status_button(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
    auto* tray = static_cast<GtkTray*>(data);
    if (event->type == GDK_3BUTTON_PRESS) return TRUE;
    const int scale = scale_at(static_cast<int>(event->x_root), static_cast<int>(event->y_root));
    // The icon's own window is where the tray put it, as far as the display has told us (the icon's widget may
    // not have been laid out at its new size yet).
    std::optional<Rect> rect;
    if (GdkWindow* window = event->window ? gdk_window_get_toplevel(event->window) : nullptr) {
      int x = 0;
      int y = 0;
      gdk_window_get_origin(window, &x, &y);
      rect = Rect{{x * scale, y * scale},
                  {gdk_window_get_width(window) * scale, gdk_window_get_height(window) * scale}};
    }
    const PhysicalPosition point{static_cast<int32_t>(event->x_root * scale), static_cast<int32_t>(event->y_root * scale)};
    const MouseButton button = button_of(event->button);
    if (event->type == GDK_2BUTTON_PRESS) {
      tray->host_.on_icon_event(TrayIconEvent{tray->id_, TrayEventKind::DoubleClick, button, false, point, rect});
      return TRUE;
    }
    const bool released = event->type == GDK_BUTTON_RELEASE;
    tray->host_.on_icon_event(TrayIconEvent{tray->id_, TrayEventKind::Click, button, released, point, rect});
    // The menu opens when the right button is released over the icon.
    if (released && button == MouseButton::Right) tray->popup_menu(reinterpret_cast<GdkEvent*>(event), std::nullopt);
    return TRUE;
  }

  // ---- our own menu, for the status icon and for hosts that ask the item to show its menu ----

  struct Choice {
    GtkTray* tray;
    std::string item_id;
  };

  GtkWidget* make_widget(const MenuItem& item) {
    if (item.kind == MenuItem::Kind::Separator) return gtk_separator_menu_item_new();
    GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
    gtk_widget_set_sensitive(widget, item.enabled);
    if (item.kind == MenuItem::Kind::Submenu) {
      GtkWidget* submenu = gtk_menu_new();
      for (const MenuItem& inner : item.items) gtk_menu_shell_append(GTK_MENU_SHELL(submenu), make_widget(inner));
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
      return widget;
    }
    g_signal_connect_data(
        widget, "activate",
        G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
          auto* choice = static_cast<Choice*>(data);
          choice->tray->choose(choice->item_id);
        }),
        new Choice{this, item.id}, [](gpointer data, GClosure*) { delete static_cast<Choice*>(data); },
        GConnectFlags{});
    return widget;
  }

  // The menu as it stands now, at the pointer of `trigger`, or at `point` when a host asked for it.
  void popup_menu(GdkEvent* trigger, std::optional<PhysicalPosition> point) {
    if (menu_widget_) gtk_widget_destroy(GTK_WIDGET(menu_widget_));
    menu_widget_ = GTK_MENU(gtk_menu_new());
    for (const MenuItem& item : menu_) gtk_menu_shell_append(GTK_MENU_SHELL(menu_widget_), make_widget(item));
    gtk_widget_show_all(GTK_WIDGET(menu_widget_));
    if (trigger) {
      gtk_menu_popup_at_pointer(menu_widget_, trigger);
      return;
    }
    popup_point_ = point.value_or(PhysicalPosition{});
    // Without an event of our own, only the older call places a menu at a given point.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_menu_popup(
        menu_widget_, nullptr, nullptr,
        [](GtkMenu*, gint* x, gint* y, gboolean* push_in, gpointer data) {
          const PhysicalPosition at = static_cast<GtkTray*>(data)->popup_point_;
          const int scale = scale_at(at.x, at.y);
          *x = at.x / scale;
          *y = at.y / scale;
          *push_in = TRUE;
        },
        this, 0, gtk_get_current_event_time());
    G_GNUC_END_IGNORE_DEPRECATIONS
  }

  TrayHost& host_;
  std::string id_;
  std::string tooltip_;
  Icon icon_;
  std::vector<MenuItem> menu_;  // what both forms of the menu show
  std::filesystem::path icon_dir_;
  int icon_dir_lock_ = -1;  // held for the run: the folder is this process's
  std::unique_ptr<StatusNotifierItem> item_;
  GtkStatusIcon* status_icon_ = nullptr;
  GtkMenu* menu_widget_ = nullptr;
  PhysicalPosition popup_point_;
};

}  // namespace

Result<std::unique_ptr<NativeTray>> make_tray(const TrayIconSpec& spec, TrayHost& host) {
  auto tray = std::make_unique<GtkTray>(host, spec);
  if (auto built = tray->build(spec); !built) return quv::unexpected(built.error());
  return std::unique_ptr<NativeTray>(std::move(tray));
}

}  // namespace quv::fw::gtk
