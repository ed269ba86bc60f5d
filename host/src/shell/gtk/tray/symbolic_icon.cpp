/*
 * Makes a temporary folder once, then writes the recoloured SVG into it twice per call, at the top
 * and in a hicolor subtree. An empty dir_ records that the folder could not be made, and turns
 * write and the destructor into no-ops.
 */
#include "shell/gtk/tray/symbolic_icon.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cstdio>

namespace norva::shell::gtk {

namespace {

constexpr std::string_view kDrawnColour = "#2e3436";

// Unthemed lookups (GTK) read the folder itself; theme lookups (KDE) read hicolor inside it.
constexpr const char* kThemeSubdir = "hicolor/scalable/apps";

bool write_file(const std::string& path, const std::string& text) {
  return g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), nullptr);
}

}  // namespace

SymbolicIcon::SymbolicIcon(std::string_view folder_name, std::string name, std::string svg)
    : name_(std::move(name)), svg_(std::move(svg)) {
  const std::string pattern =
      std::string(g_get_user_runtime_dir()) + "/" + std::string(folder_name) + "-tray-XXXXXX";
  gchar* dir = g_strdup(pattern.c_str());
  // g_mkdtemp replaces the XXXXXX in the buffer itself, so dir_ is taken from it afterwards.
  if (g_mkdtemp(dir)) dir_ = dir;
  g_free(dir);
}

SymbolicIcon::~SymbolicIcon() {
  if (dir_.empty()) return;
  const std::string file = name_ + ".svg";
  g_remove((dir_ + "/" + kThemeSubdir + "/" + file).c_str());
  // g_rmdir removes only empty folders, hence deepest first.
  for (const char* sub : {"/hicolor/scalable/apps", "/hicolor/scalable", "/hicolor"}) {
    g_rmdir((dir_ + sub).c_str());
  }
  g_remove((dir_ + "/" + file).c_str());
  g_rmdir(dir_.c_str());
}

std::string SymbolicIcon::write(common::Rgb colour) {
  if (dir_.empty()) return "";
  // Recolouring a copy keeps kDrawnColour in svg_ for the next call.
  std::string svg = svg_;
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", colour.r, colour.g, colour.b);
  // Resuming past the match ends the loop even when `colour` is #2e3436 itself.
  for (auto at = svg.find(kDrawnColour); at != std::string::npos;
       at = svg.find(kDrawnColour, at + 1)) {
    svg.replace(at, kDrawnColour.size(), hex);
  }
  const std::string themed = dir_ + "/" + kThemeSubdir;
  const std::string file = "/" + name_ + ".svg";
  if (g_mkdir_with_parents(themed.c_str(), 0700) != 0) return "";
  if (!write_file(dir_ + file, svg) || !write_file(themed + file, svg)) return "";
  return dir_;
}

}  // namespace norva::shell::gtk
