/*
 * Joins a caption with its key's name in Qt's portable, untranslated form, so Qt::Key_F11 gives
 * "F11" in every language; toolBarCaption only pads caption's result.
 */
#include "functionkeycaption.h"

#include <QKeySequence>

namespace FunctionKeyCaption {

QString caption(const QString &text, Qt::Key key)
{
    const QString name = QKeySequence(key).toString(QKeySequence::PortableText);
    return text + QStringLiteral(" \uFF3B") + name + QStringLiteral("\uFF3D");
}

QString toolBarCaption(const QString &text, Qt::Key key)
{
    return QStringLiteral("\u3000") + caption(text, key) + QStringLiteral("\u3000");
}

} // namespace FunctionKeyCaption
