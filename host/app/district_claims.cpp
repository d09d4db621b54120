/*
 * Coordinates hosts through claims held by one server session. The calls go startWalking, take for
 * each company, then finishWalking; companies stay claimed until the destructor logs out, so the
 * object must outlive the wait.
 */
#include "district_claims.h"

#include "host/runtime/exception.h"

#include <QThread>

namespace varnel {

namespace {

// Key spaces of their own, apart from the run's claim of its program.
const QString kTaken = QStringLiteral("distrito:empresa");
const QString kWalking = QStringLiteral("distrito:equipo");
// Hosts that may walk at once.
constexpr int kWalkMarks = 64;
constexpr unsigned long kPollMs = 200;

} // namespace

DistrictClaims::DistrictClaims(const ConnectionSettings& settings) {
    m_server.login(settings);
}

DistrictClaims::~DistrictClaims() {
    try {
        m_server.logout();
    } catch (const std::exception&) {
        // The session's end lets go of everything.
    }
}

void DistrictClaims::startWalking() {
    // Takes the lowest free mark: with 0 and 1 held elsewhere, this host gets 2.
    for (int mark = 0; mark < kWalkMarks; ++mark)
        if (m_server.beginProcess(kWalking, qint16(mark))) {
            m_walkMark = mark;
            return;
        }
    throw Exception(
        QStringLiteral("Ya hay %1 equipos procesando el distrito; no cabe otro").arg(kWalkMarks),
        ErrorKind::InvalidOperation);
}

bool DistrictClaims::take(qint16 company) {
    return m_server.beginProcess(kTaken, company);
}

void DistrictClaims::finishWalking(const std::function<void()>& waiting) {
    if (m_walkMark >= 0)
        m_server.endProcess(kWalking, qint16(m_walkMark));
    m_walkMark = -1;
    bool told = false;
    // Claiming a mark shows that nobody holds it, and it is given back at once. A refused mark is
    // tried again after the pause, without advancing.
    for (int mark = 0; mark < kWalkMarks;) {
        if (m_server.beginProcess(kWalking, qint16(mark))) {
            m_server.endProcess(kWalking, qint16(mark));
            ++mark;
            continue;
        }
        if (!told && waiting)
            waiting();
        told = true;
        QThread::msleep(kPollMs);
    }
}

} // namespace varnel
