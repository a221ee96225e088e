// The shared sign-in's part of the set-up step: with a stored shared record the main window
// opens the panel already signed in, through a one-time ticket hand-off.
#pragma once

#include <string>
#include <string_view>

namespace app {

// Why start-up fell back to the page's own sign-in.
enum class StartOutcome { no_record, refused, offline, busy, no_vault };

// "no-record", "refused", "offline", "busy", "no-vault".
std::string_view start_outcome_word(StartOutcome outcome);

// The address the main window opens: the ticket hand-off address when shared sign-in is on
// and the stored record could be rotated and turned into a ticket, else `panel_address` (the
// effective one). Blocks for the device lock (at most 3 s) and two server calls; logs one
// line. The stored record is removed only when the server refuses it.
std::string signin_startup(std::string_view panel_address);

}  // namespace app
