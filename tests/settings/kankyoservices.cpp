/*
 * Notes what each folder or colour request brought along, then passes it to the script, whose
 * answer goes back unchanged.
 */
#include "kankyoservices.h"

QString ChooserRecorder::folderName(QWidget *parent, const QString &title, const QString &start)
{
    folderTitles << title;
    return m_script.folderName(parent, title, start);
}

std::optional<QColor> ChooserRecorder::colour(QWidget *parent, const QColor &initial,
                                              QStringList &customColours)
{
    initialColours << initial;
    // Copied before the hook below can edit the list.
    givenCustomColours << customColours;
    if (defineCustomColours) {
        defineCustomColours(customColours);
        defineCustomColours = nullptr;
    }
    return m_script.colour(parent, initial, customColours);
}
