#include "framework/gtk/tray.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>
#include <map>

namespace quv::fw::gtk {

namespace {

// What a menu item's "activate" handler needs; owned by the item's widget.
struct Activation {
  TrayHost* host;
  std::string tray_id;
  std::string item_id;
};

class IndicatorTray : public NativeTray {
 public:
  IndicatorTray(TrayHost& host, std::string id) : host_(host), id_(std::move(id)) {}

  ~IndicatorTray() override {
    if (indicator_) g_object_unref(indicator_);
    if (!icon_dir_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(icon_dir_, ignored);
    }
  }

  Result<> build(const TrayIconSpec& spec) {
    gchar* dir = g_dir_make_tmp("quv-tray-XXXXXX", nullptr);
    if (!dir) return fail("the tray icon's directory cannot be made");
    icon_dir_ = dir;
    g_free(dir);
    const std::string icon_name = "quv-tray-" + id_;
    if (auto written = write_icon(spec.icon, icon_dir_ / (icon_name + ".png")); !written) return written;

    menu_ = GTK_MENU(gtk_menu_new());
    for (const MenuItem& item : spec.menu) {
      auto widget = make_item(item);
      if (!widget) return quv::unexpected(widget.error());
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_), *widget);
    }
    gtk_widget_show_all(GTK_WIDGET(menu_));

    const std::string system_id = spec.system_name.empty() ? id_ : spec.system_name;
    indicator_ = app_indicator_new_with_path(system_id.c_str(), icon_name.c_str(),
                                             APP_INDICATOR_CATEGORY_APPLICATION_STATUS, icon_dir_.c_str());
    if (!indicator_) return fail("the tray icon cannot be made");
    app_indicator_set_title(indicator_, spec.tooltip.c_str());
    app_indicator_set_menu(indicator_, menu_);
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    return {};
  }

  // Indicators have no tooltip of their own; the title is what the desktop shows for the icon.
  Result<> set_tooltip(const std::string& tooltip) override {
    app_indicator_set_title(indicator_, tooltip.c_str());
    return {};
  }

  Result<> set_item_enabled(const std::string& item_id, bool enabled) override {
    auto found = widgets_.find(item_id);
    if (found == widgets_.end()) return fail("menu item not found: " + item_id);
    gtk_widget_set_sensitive(found->second, enabled);
    return {};
  }

  Result<> insert_item(size_t position, const MenuItem& item) override {
    auto widget = make_item(item);
    if (!widget) return quv::unexpected(widget.error());
    gtk_menu_shell_insert(GTK_MENU_SHELL(menu_), *widget, static_cast<gint>(position));
    gtk_widget_show_all(*widget);
    return {};
  }

 private:
  static Result<> write_icon(const Icon& icon, const std::filesystem::path& path) {
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != size_t{icon.width} * icon.height * 4) {
      return fail("the tray icon's image is malformed");
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                 static_cast<int>(icon.width), static_cast<int>(icon.height),
                                                 static_cast<int>(icon.width * 4), nullptr, nullptr);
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

  Result<GtkWidget*> make_item(const MenuItem& item) {
    if (item.kind == MenuItem::Kind::Separator) return gtk_separator_menu_item_new();
    if (item.id.empty() || widgets_.count(item.id)) return fail("menu item ids must be unique and not empty");
    GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
    gtk_widget_set_sensitive(widget, item.enabled);
    widgets_[item.id] = widget;
    if (item.kind == MenuItem::Kind::Submenu) {
      GtkWidget* submenu = gtk_menu_new();
      for (const MenuItem& inner : item.items) {
        auto child = make_item(inner);
        if (!child) return child;
        gtk_menu_shell_append(GTK_MENU_SHELL(submenu), *child);
      }
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
      return widget;
    }
    auto* activation = new Activation{&host_, id_, item.id};
    g_signal_connect_data(
        widget, "activate",
        G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
          auto* what = static_cast<Activation*>(data);
          what->host->on_menu_item(what->tray_id, what->item_id);
        }),
        activation, [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); }, GConnectFlags{});
    return widget;
  }

  TrayHost& host_;
  std::string id_;
  std::filesystem::path icon_dir_;
  GtkMenu* menu_ = nullptr;
  AppIndicator* indicator_ = nullptr;
  std::map<std::string, GtkWidget*> widgets_;
};

}  // namespace

Result<std::unique_ptr<NativeTray>> make_tray(const TrayIconSpec& spec, TrayHost& host) {
  auto tray = std::make_unique<IndicatorTray>(host, spec.id);
  if (auto built = tray->build(spec); !built) return quv::unexpected(built.error());
  return std::unique_ptr<NativeTray>(std::move(tray));
}

}  // namespace quv::fw::gtk
