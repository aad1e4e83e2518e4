import QtQuick

// A search's result.
SearchResultsListView {
    objectName: "searchSuccess"
}
