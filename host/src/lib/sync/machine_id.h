// A stable value for this computer and user, by which the page tells its own device folder in
// the sync folder from one a copied home folder brought along: the same on every start, another
// on another machine or for another account on this one. The system's machine id is not shown
// as it is: it is hashed with the program's own key, as the system asks of programs that use it.
#pragma once

#include <string>
#include <string_view>

namespace norva {

// A hash (64 hex digits) of `machine_id` (the text of /etc/machine-id, surrounding white space
// left out) and `user`.
std::string machine_key(std::string_view machine_id, std::string_view user);

// machine_key of this system's machine id (/etc/machine-id, else /var/lib/dbus/machine-id, else
// the host name) and the user running the program.
std::string this_machine();

}  // namespace norva
