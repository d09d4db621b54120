#pragma once

#include "terminal_output.h"

#include "host/framework/qbe_criteria.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QObject;
class QPushButton;
class QWidget;

namespace varnel {

namespace report {
class ReportPresenter;
}

class Dataset;
class TFrmFormaProcesos;
class TVLDBQbe;

// Drives the module's process window as a user would, knowing it by the names of its controls
// and signals only: the host does not link the module. Every step tells the form's own refusal
// (a message of the error display since the step began, already shown) from its success; a
// window that lacks what a step needs, or a step that did nothing, is an Exception.
class ProcessFormDriver {
public:
    // Throws Exception (NotFound) when the window is no process form or lacks one of its
    // controls: a module that does not match this host.
    ProcessFormDriver(QWidget* window, const RunMessages& messages);

    // Picks the company through the form's selector; throws the form's Exception.
    void selectCompany(qint16 company);
    // Types the process date and the weeks, leaving the weeks box as a user would, where the
    // form checks them; false when it refused.
    bool setDateAndWeeks(const QString& date, const QString& weeks);
    void setOptions(bool validateWeeks, bool subsidy, bool dryRun);

    // The columns the teacher list may be narrowed by.
    QStringList listColumns() const;
    // Narrows the teacher list; throws the control's exception.
    void narrow(const QList<QbeCriterion>& criteria);
    const Dataset* teachers() const;
    // Connects the form's teacherStarted(int, int, double) to `slot` of `receiver`; false when
    // the form does not tell its progress.
    bool observeTeachers(QObject* receiver, const char* slot);
    // Has the form explain each teacher's pay to `path`; with "-", as text handed to `slot` of
    // `receiver` (a QString) as each teacher ends. False when the form explains nothing.
    bool explainTo(const QString& path, QObject* receiver, const char* slot);

    // What Accept did: the error that ended it, else the final message.
    struct Run {
        const ShownMessage* error = nullptr;
        QString finalMessage; // empty when the run showed none
        uint64_t statements = 0;
        uint64_t roundTrips = 0;
    };
    Run accept();

    // The run's register into `path`: the form's CSV text for a .csv, else the printed register
    // through the register button. False when the form refused.
    bool writeRegister(const QString& path);
    // The entries of the run's error list; with a `pdfPath`, through the errors button, which
    // also writes the report there. False when the form refused.
    bool errorEntries(const QString& pdfPath, QStringList* entries);

private:
    template <class T> T* control(const char* name) const;
    // Clicks the button with `presenter` as the report presenter: whether the form showed no
    // error meanwhile.
    bool clickPresenting(QPushButton* button, report::ReportPresenter* presenter);

    QWidget* m_window;
    const RunMessages& m_messages;
    TFrmFormaProcesos* m_form;
    QLineEdit* m_date;
    QComboBox* m_weeks;
    QCheckBox* m_validate;
    QCheckBox* m_subsidy;
    QCheckBox* m_dryRun;
    QPushButton* m_accept;
    TVLDBQbe* m_qbe;
};

} // namespace varnel
