#pragma once
// Another program's connection to a database file, on its own thread as if
// in its own process, holding a lock until the test lets it go: a read
// transaction that has read a table (a shared lock), or BEGIN EXCLUSIVE. It
// lets go by itself after kMaxHoldMs, so a test of a program that waits on
// it ends.
#include <QFile>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <thread>

class OtherProgram {
public:
    enum class Hold { ReadTransaction, Exclusive };
    static constexpr int kMaxHoldMs = 120000;

    OtherProgram(const QString& path, Hold hold) {
        const std::string file = QFile::encodeName(path).toStdString();
        thread_ = std::thread([this, file, hold] {
            sqlite3* db = nullptr;
            bool ok = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
            const char* take = hold == Hold::Exclusive ? "BEGIN EXCLUSIVE"
                                                       : "BEGIN; SELECT count(*) FROM sqlite_master; "
                                                         "SELECT count(*) FROM Prefix;";
            ok = ok && sqlite3_exec(db, take, nullptr, nullptr, nullptr) == SQLITE_OK;
            std::unique_lock<std::mutex> lock(mutex_);
            holding_ = ok;
            ready_ = true;
            changed_.notify_all();
            letGoByItself_ = !changed_.wait_for(lock, std::chrono::milliseconds(kMaxHoldMs), [this] { return leave_; });
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db);
        });
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return ready_; });
    }
    ~OtherProgram() { Leave(); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool Holding() const { return holding_; }
    // After Leave: whether the hold ran out before the test let it go, that
    // is, whether the program under test waited for it.
    bool LetGoByItself() const { return letGoByItself_; }
    void Leave() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            leave_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ready_ = false;
    bool holding_ = false;
    bool leave_ = false;
    bool letGoByItself_ = false;
};

// The file as another program leaves it when it is killed in the middle of a
// change: pages of the change written into the file and its journal beside
// it, no lock held. Made by copying the pair while a change is under way.
inline bool LeaveChangeUnfinished(const QString& path) {
    const QString copy = path + QStringLiteral(".cut");
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    // A small page cache spills the change into the file before any commit.
    ok = ok && sqlite3_exec(db,
                            "PRAGMA cache_size = 1; BEGIN IMMEDIATE; "
                            "CREATE TABLE Filler (x BLOB); "
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 64) "
                            "INSERT INTO Filler SELECT randomblob(2000) FROM n;",
                            nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = ok && QFile::copy(path, copy) && QFile::copy(path + QStringLiteral("-journal"), copy + QStringLiteral("-journal"));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    ok = ok && QFile::remove(path) && QFile::rename(copy, path) &&
         QFile::rename(copy + QStringLiteral("-journal"), path + QStringLiteral("-journal"));
    return ok;
}
