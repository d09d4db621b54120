#pragma once

#include "host/data/connection_settings.h"
#include "host/data/data_server.h"

#include <QString>

#include <functional>

namespace varnel {

// What the hosts of a district run tell each other through the database, so that two hosts
// started together never run one company twice: which companies each has taken, and which
// hosts are still walking their list. A host keeps what it took until every host walking has
// ended, so that none takes up again a company that another has already done. Held as the
// run's own claim is (a session lock on PostgreSQL, a byte of "<database>-procesos.lock" on
// SQLite), under keys of their own, and let go by the system when the process ends.
class DistrictClaims {
public:
    // Logs in on its own session. Throws DatabaseError or Exception as DataServer::login does.
    explicit DistrictClaims(const ConnectionSettings& settings);
    ~DistrictClaims();
    DistrictClaims(const DistrictClaims&) = delete;
    DistrictClaims& operator=(const DistrictClaims&) = delete;

    // Marks this host as walking a list. Throws Exception when every mark is taken.
    void startWalking();
    // Takes the company for this host; false when another host has taken it.
    bool take(qint16 company);
    // Ends this host's walk, then waits until no other host walks one; `waiting` is called
    // once when it has to wait.
    void finishWalking(const std::function<void()>& waiting);

private:
    DataServer m_server;
    int m_walkMark = -1;
};

} // namespace varnel
