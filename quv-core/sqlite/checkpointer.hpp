// Write-ahead-log checkpoints on a thread of their own. SQLite's automatic checkpoint copies the log into the
// database file and syncs it inside whichever commit makes the log cross its threshold, so that one commit (and
// everyone waiting on the lock around the connection) stalls for as long as a sync takes. Here the commit only
// signals, and a second connection to the same file runs a passive checkpoint, which never waits for readers or
// writers; the log still restarts from its beginning at the first commit after a checkpoint has caught up.
#pragma once

#include "quv-core/sqlite/sqlite.hpp"

namespace quv::sqlite {

// From now on, once the log holds `pages` pages after a commit of `connection`, a passive checkpoint runs on the
// checkpoint thread (started on first need, with its own connection to the same file). Where that thread or its
// connection cannot be had, the commit checkpoints as SQLite would have. The thread ends, after the checkpoint it
// may be running, when `connection` closes. Nothing happens for a connection without a file.
void checkpoint_in_background(Database& connection, int pages = kAutomaticCheckpointPages);

}  // namespace quv::sqlite
