#pragma once

class QMenu;

// What the main window needs from a window that lives inside its MDI area (the card sheet
// and the employee list). The main window creates the child through its factory, adds it to
// the MDI area and shows it, maximised when it is the first child, so a child never places
// itself. The child's widget implements this interface next to QWidget; the main window finds
// it with dynamic_cast on the sub-window's widget.
class MdiChild
{
public:
    virtual ~MdiChild() = default;

    // The child's own menu, put into the main menu bar ahead of the main window's menus while
    // the child is the active one; nullptr when it has none. The child keeps ownership.
    virtual QMenu *mergedMenu() const = 0;
    // Repaints the child's grids with the colours of the settings copies; run after the
    // environment settings dialog was confirmed.
    virtual void A_GRID_COLOR_CHANGE() = 0;
    // Tooltips on or off, following the main window's hint display.
    virtual void setShowHint(bool show) = 0;

protected:
    MdiChild() = default;
    MdiChild(const MdiChild &) = default;
    MdiChild &operator=(const MdiChild &) = default;
};
