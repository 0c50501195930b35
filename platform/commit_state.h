// The commit path in one place: the states a drive's redo log can be in,
// and the rules every change of the path keeps. The code lives in
// platform/dos_groups.cpp (groups, kept commits, checkpoints),
// platform/redo_log.cpp (one folder's log) and platform/write_group.cpp (the
// held writes); each rule below names where it is kept. Read this before
// changing any of them, and ask of every change: what if it fails here, or
// the power goes here?
//
// States of one drive's log (LogState; Dos::log_state):
//
//   none            No log on the disk, nothing kept: the files are all
//                   there is.
//   kept            Commits kept for the user's answer, in memory over the
//                   disk (rule 3); nothing of them is on the disk yet.
//   pending         Records on the disk, applied to the files but not yet
//                   known to be flushed with them; a checkpoint (rule 5)
//                   flushes the files and removes the log.
//   unfinished      Records on the disk whose files could not all be
//                   written (rule 4); nothing of the folder is read through
//                   any letter until a checkpoint writes them again.
//   held_back       A log found at the mount on a drive that cannot be
//                   written (rule 9); the drive opens nothing.
//
// Moves between them: none -> kept (a commit while commits are kept for the
// answer); kept -> pending (made durable: rule 3) or -> none (the durable
// write failed: dropped, and said); none -> pending (a commit written at
// once); pending -> unfinished (an apply failed); unfinished -> pending (its
// records written again); pending -> none (a checkpoint); a mount: a log
// found -> pending (replayed) or held_back or, damaged before the point it
// was applied to, kept aside (rule 8) -> none.
//
// Rules:
//
//  1. Room and leave first. A commit counts the room its record and every
//     byte it adds take on each disk, and asks the host whether the session
//     may write its folder and each file it writes in place, before
//     anything is logged or kept (Dos::check_room). Refused: nothing is
//     logged or kept, the commit raises 61 or 70, and the document was not
//     saved.
//  2. One commit point. A group is committed when its record is on the
//     disk: the files placed beside the log flushed, the record flushed, and
//     the folder flushed when the log or a placed file is new
//     (RedoLog::append). A group over drives logs its parts first and is
//     committed by its first drive's record. A failure before that point
//     takes back everything of the record (RedoLog::drop_last).
//  3. Kept for the answer. Commits kept in memory are made durable, together,
//     before the user next sees the screen or is asked for a key
//     (Machine::make_answer_durable), when they grow large, and at the
//     session's end. When that fails nothing of them is logged: they are
//     dropped (Dos::drop_kept_commits), the program at hand raises the error
//     at its next key call, and a session that ends with such work says so
//     and exits 1. Never written later behind the user's back.
//  4. Apply after commit. The record's files are written in place, unflushed
//     (RedoLog::write_files). A failure leaves the log unfinished: every
//     letter over the folder refuses reads until a checkpoint has written the
//     records again (Dos::finish_unfinished); the document stays saved.
//  5. Checkpoint before change. Before any change outside a group, when the
//     log grows large, and at the end, a checkpoint flushes every file the
//     records wrote (each file on its own, then the folder), removes the log
//     and flushes the folder again (RedoLog::checkpoint): a replay never
//     writes a record over a later change.
//  6. Moves stand alone. A record that moves a file from one name to another
//     is the only record of its log: the log is checkpointed before it is
//     appended and at once after it is applied.
//  7. Reopen by name. Wherever a host file may have been replaced under an
//     open one (after a group, after kept commits are made durable under an
//     open group, after a checkpoint wrote records again), every open file
//     gives up its descriptor and opens its file by its name when next used
//     (Dos::reopen_files_by_name).
//  8. Replay at the mount. A log found is written again record by record and
//     checkpointed; a record cut short after the point the log was applied to
//     is dropped; damage before that point applies nothing and keeps the log
//     aside, and the session says so at its start (RedoLog::replay).
//  9. Held back. A drive that cannot be written at its mount (read-only or
//     not ready in machine.cfg, or a folder the host will not let the session
//     write) keeps a log found there untouched and opens nothing until a
//     mount that can write it; the session says so at its start.
// 10. Evidence. The first drive of a group over drives keeps the evidence of
//     its commit until no part waits; a part is applied only when the
//     evidence is found, and the start that applies the last part lets the
//     evidence go (RedoLog::settle_evidence).
// 11. Only our flushes. A flush names the session's own files and folders,
//     never the whole file system, which would wait for every other
//     program's writes; a flush the host refuses is a failure, not a flush.
#pragma once

namespace plat {

enum class LogState { none, kept, pending, unfinished, held_back };

}  // namespace plat
