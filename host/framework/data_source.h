#pragma once

#include "framework_export.h"

#include "host/data/dataset.h"

#include <QObject>
#include <QPointer>

namespace varnel {

// A form's data source (DtsFrm): the dataset its grid and the query-by-example show.
class VARNEL_FRAMEWORK_EXPORT DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr)
        : QObject(parent) {}

    Dataset* dataSet() const { return m_dataset; }
    void setDataSet(Dataset* dataset);

signals:
    void dataSetChanged(varnel::Dataset* dataset);

private:
    QPointer<Dataset> m_dataset;
};

} // namespace varnel
