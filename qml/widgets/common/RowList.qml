import QtQuick

// A list of rows the keyboard reaches: Tab stops on it once, the arrow keys
// move between its rows, and its current row holds the focus. A model that
// fills later leaves no current row, so the first takes it.
ListView {
    activeFocusOnTab: true
    onActiveFocusChanged: {
        if (activeFocus && currentIndex < 0 && count > 0)
            currentIndex = 0
    }
}
