/*
 * Turns an errno value into a text that can be shown to a user. One switch picks a fixed Spanish
 * text for the codes listed, and a code it does not list, 0 included, falls through to the C
 * library's message. The function keeps no state, so the caller must pass the errno it saved
 * before other calls could change it.
 */
#include "host/runtime/system_error.h"

#include <cerrno>
#include <cstring>

namespace varnel {

QString systemErrorText(int code) {
    switch (code) {
    case ENOSPC:
        return QStringLiteral("No hay espacio en el disco");
    case EDQUOT:
        return QStringLiteral("Se excedió la cuota de disco");
    case EFBIG:
        return QStringLiteral("El archivo es demasiado grande");
    case EACCES:
        return QStringLiteral("Permiso denegado");
    case EPERM:
        return QStringLiteral("Operación no permitida");
    case EROFS:
        return QStringLiteral("El sistema de archivos es de solo lectura");
    case ENOENT:
        return QStringLiteral("No existe el archivo o la carpeta");
    case ENOTDIR:
        return QStringLiteral("Una parte de la ruta no es una carpeta");
    case EISDIR:
        return QStringLiteral("Es una carpeta");
    case EEXIST:
        return QStringLiteral("El archivo ya existe");
    case ENAMETOOLONG:
        return QStringLiteral("El nombre del archivo es demasiado largo");
    case ELOOP:
        return QStringLiteral("Hay demasiados enlaces simbólicos en la ruta");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Hay demasiados archivos abiertos");
    case EIO:
        return QStringLiteral("Error de entrada/salida");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("El archivo está en uso");
    case EXDEV:
        return QStringLiteral("El archivo y su destino están en sistemas de archivos distintos");
    default:
        // strerror may reuse its buffer on a later call; the conversion copies the text out at
        // once and decodes it from the local 8-bit encoding.
        return QString::fromLocal8Bit(std::strerror(code));
    }
}

} // namespace varnel
