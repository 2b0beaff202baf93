// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Kestrix developers

#pragma once

#include "carddav/AddressBookDiscovery.h"
#include "carddav/DavStatus.h"
#include "files/FileStatus.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace kestrix {

class Module1;

// Who syncs with which server. The password is held only while a sync
// runs; the state file keeps the server and the user, never the password.
struct SyncAccount {
    QString server; // any address of the server, as the user gave it; empty: the one synced last
    QString user;   // empty: the one synced last
    QString password;
    QString addressBook; // which one, by name or address, where the server has several
    std::chrono::milliseconds timeout{30000};
};

// How far a sync has come, for a progress bar.
struct SyncProgress {
    qsizetype done = 0;
    qsizetype total = 0; // 0 while unknown
    QString step;
};
using SyncProgressSink = std::function<void(const SyncProgress&)>;

// What a sync did, or why it stopped. Whatever it says, nothing was lost:
// what one sync did not finish, the next carries on.
struct SyncOutcome {
    enum class Result {
        Synced,            // both sides agree, but for what `leftForNext` counts
        NoAccount,         // no server given, and none synced before
        ChooseAddressBook, // several address books and none named: `addressBooks`
        NoAddressBook,     // none found, or none of the name given
        ServerFailed,      // `dav` says why
        FileFailed,        // `file` says why
    };
    Result result = Result::Synced;
    DavStatus dav;
    FileStatus file = FileStatus::success();
    QList<AddressBook> addressBooks;
    QString addressBook; // the one synced with
    qsizetype fromServer = 0, newFromServer = 0, deletedHere = 0;
    qsizetype toServer = 0, newToServer = 0, deletedThere = 0;
    // Cards changed on both sides, kept twice: "Ann Smith (12 and 40)".
    QStringList keptTwice;
    // Cards the server holds that read as no card, left there as they are.
    qsizetype unreadable = 0;
    // Changes that met another change on their way (a card edited in the
    // window while the sync ran, a phone writing at the same moment): the
    // next sync takes them.
    qsizetype leftForNext = 0;

    bool ok() const { return result == Result::Synced; }
    // What to tell the user: one paragraph.
    QString summary() const;
};

// Syncs the card file of `module` with the account's address book, both
// ways: what changed on one side since the last sync goes to the other, a
// card changed on both is kept twice. The card file changes as one change
// (one undo); the server card by card, the state saved as it goes, so a
// sync cut short anywhere is taken up by the next without a card lost or
// doubled. Blocks; `progress` is called on the same thread.
SyncOutcome syncCardFile(Module1& module, const SyncAccount& account, const SyncProgressSink& progress = {});

// The address as kept and shown: trimmed, and without any user name or
// password typed into it ("https://ann:secret@host/"), which would
// otherwise be saved with the account.
QString plainServerAddress(const QString& typed);

// The server and user this card file was synced with last (no password);
// empty texts where it never was.
FileStatus rememberedAccount(Module1& module, SyncAccount& account);

} // namespace kestrix
