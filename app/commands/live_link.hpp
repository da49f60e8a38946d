// The interface host's handle on the live connection (quv-host/live): the sending side of its command channel and
// the slot of the message hook that the application's set-up fills once. The interface host's set-up makes both
// and hands the receiving side to the live supervisor (`StartLiveConnection`, app/commands/live_connection.hpp).
#pragma once

#include "quv-host/live/live_client.hpp"

namespace quv::app {

using LiveCommand = host::live::LiveCommand;
using MessageHook = host::live::MessageHook;
using MessageHookSlot = host::live::MessageHookSlot;
using LiveClient = host::live::LiveClient;

}  // namespace quv::app
