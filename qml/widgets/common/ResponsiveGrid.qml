import QtQuick

// A lazy grid whose column count follows the width: width ÷ cell width, the
// fraction dropped, never fewer than one.
GridView {
    id: grid
    property int minimumCellWidth: 160
    property int spacing: 4
    // The width the column count is taken from: the grid's own, or the whole
    // page's when the grid sits inside margins.
    property real measureWidth: width
    readonly property int columns: Math.max(1, Math.floor(measureWidth / minimumCellWidth))
    cellWidth: Math.floor(width / columns)
    cellHeight: cellWidth
    reuseItems: true
    clip: true
    // Tab reaches the grid once; the arrows move between its cells and the
    // current cell holds the focus (the first, when a model that filled later
    // left none current).
    activeFocusOnTab: true
    onActiveFocusChanged: {
        if (activeFocus && currentIndex < 0 && count > 0)
            currentIndex = 0
    }
}
