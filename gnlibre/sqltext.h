#pragma once

#include "host/data/grid_columns.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace varnel {

class Dataset;
class SClientDataSet;
class SQuery;

// A growable array of texts; element 0 is the first word.
using TArrayPalabras = QStringList;

// Helpers on SQL text, word lists, datasets and grids. None keeps state between calls.
class GnSqlText {
public:
    // The WHERE clause of the command text, up to two characters before the first ORDER BY
    // (else GROUP BY), or to the end of the text; empty without WHERE. Searches ignore case.
    static QString SentenciaWhere(const SClientDataSet& pQry);

    // Re-opens the query sorted by pStFiltro, replacing its ORDER BY clause; a blank list
    // removes the clause. pStFiltro must be the query's own column names separated by commas,
    // each optionally followed by ASC or DESC; anything else throws Exception and leaves the
    // query as it was. Errors of the data layer on close and open propagate.
    static void VerOrden(SQuery& pQuery, const QString& pStFiltro);

    // The words of the phrase, split at blanks (U+0020 only); words made only of blanks and
    // control characters are dropped, other characters stay in their word.
    static TArrayPalabras SepararPalabras(const QString& pStFrase);

    // When the dataset's owner has a name with an underscore: the dataset of the same name in
    // the application's component of that owner name, or null when either is missing.
    // Otherwise the dataset itself. Throws Exception(Conversion) when the component found under
    // the dataset's name is no dataset.
    static Dataset* BuscarDataset(Dataset& pDataset);

    // Position (from 0) of the first column showing the field NomCampo (exact letter case).
    // Throws Exception(NotFound), the column list's index error, when no column shows it.
    static int32_t NumeroColumna(const DataGridColumns& Grilla, const QString& NomCampo);

    // Where BuscarDataset finds the application's components: the QObject children of root,
    // or what a source answers (for an application object that does not parent them). The
    // framework or the module's load function sets one; without any, none is found.
    using ComponentSource = std::function<QList<QObject*>()>;
    static void setApplicationComponents(QObject* root);
    static void setApplicationComponentSource(ComponentSource source);
};

} // namespace varnel
