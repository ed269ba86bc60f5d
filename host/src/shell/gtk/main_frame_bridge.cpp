/*
 * Registers the replying handler in a script world derived from the bridge name, then adds two
 * document-start scripts: the relay in that same world and the page script in the page's own. All
 * three steps must use the same bridge name.
 */
#include "shell/gtk/main_frame_bridge.h"

#include "shell/common/page_guard.h"

namespace norva::shell::gtk {
namespace {

// A null `world` selects the page's own world. The manager holds its own reference to the script,
// so the local one is dropped.
void add_top_frame_script(WebKitUserContentManager* content, const std::string& source,
                          const char* world) {
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace

void install_main_frame_bridge(WebKitUserContentManager* content, const std::string& bridge_name) {
  // For example, a bridge named `app` gets the world `app-bridge`.
  const std::string world = bridge_name + "-bridge";
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content, bridge_name.c_str(), world.c_str());
  add_top_frame_script(content, common::bridge_relay_script(bridge_name), world.c_str());
  add_top_frame_script(content, common::bridge_page_script(bridge_name), nullptr);
}

}  // namespace norva::shell::gtk
