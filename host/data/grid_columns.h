#pragma once

#include "data_export.h"

#include <QString>

namespace varnel {

// The columns of a data grid, each showing one field, as the general library searches them.
// It lives below the window layer so that the library can search a grid without seeing it.
class VARNEL_DATA_EXPORT DataGridColumns {
public:
    virtual ~DataGridColumns() = default;
    virtual int columnCount() const = 0;
    virtual QString columnFieldName(int index) const = 0; // index 0 .. columnCount()-1
};

} // namespace varnel
