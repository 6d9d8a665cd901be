#pragma once

#include <QString>
#include <Qt>

// Button captions that show their function key in full-width brackets: "登録 ［F11］".
namespace FunctionKeyCaption {

// The caption, a blank and the key's name in full-width brackets.
QString caption(const QString &text, Qt::Key key);
// The same with an ideographic space (U+3000) at both ends, as the large tool bar buttons
// have it: "　出勤 ［F1］　".
QString toolBarCaption(const QString &text, Qt::Key key);

} // namespace FunctionKeyCaption
