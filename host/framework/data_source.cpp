/*
 * Changes the dataset and emits dataSetChanged when the pointer differs.
 */
#include "data_source.h"

#include "host/data/dataset.h"

namespace varnel {

void DataSource::setDataSet(Dataset* dataset) {
    if (m_dataset == dataset)
        return;
    m_dataset = dataset;
    emit dataSetChanged(dataset);
}

} // namespace varnel
