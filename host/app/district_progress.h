#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <cstdio>

namespace varnel {

// The progress of a district run on standard error: on a terminal a board redrawn in place,
// one line per company running and a total; otherwise lines a log file keeps readable (a
// company's start, every tenth of its teachers, its end, and the total after each end).
class DistrictProgress {
public:
    DistrictProgress(int companies, bool shown, std::FILE* stream = stderr);
    ~DistrictProgress();

    void started(qint16 company);
    void advanced(qint16 company, int position, int total);
    void finished(qint16 company, const QString& outcome, double seconds);
    // A line of its own above the board (an error of a company's run).
    void line(const QString& text);
    // Takes the board off the screen, so that other output can be written where it stood;
    // redraw() puts it back below.
    void clearBoard();
    void redraw();
    // Takes the board away for good.
    void close();

private:
    struct Running {
        qint16 company;
        int position = 0;
        int total = 0;
        int loggedTenth = -1;
    };
    Running* find(qint16 company);
    void draw(bool force);
    void clear();
    void write(const QString& text);
    QString totalLine() const;

    std::FILE* m_stream;
    bool m_shown;
    bool m_terminal;
    int m_companies;
    int m_done = 0;
    int m_teachersDone = 0; // of the companies that ended
    QList<Running> m_running;
    int m_drawnLines = 0;
    QElapsedTimer m_sinceDraw;
};

} // namespace varnel
