import QtQuick
import QtQuick.Controls
import Orvel

// The states of a list around its content: a centred progress indicator while
// loading, the red failure text on error, the content when loaded.
Item {
    id: root
    // A CatalogList status.
    property int status: CatalogList.Empty
    property string errorText: "Something went wrong"
    property string emptyText: ""
    property bool empty: false
    default property alias content: holder.data

    Item {
        id: holder
        anchors.fill: parent
        visible: root.status === CatalogList.Loaded && !root.empty
    }
    BusyIndicator {
        objectName: "loadingIndicator"
        anchors.centerIn: parent
        running: root.status === CatalogList.Loading
        visible: running
        Accessible.name: "加载中"
    }
    Label {
        objectName: "errorText"
        anchors.centerIn: parent
        visible: root.status === CatalogList.Error
        text: root.errorText
        color: Theme.error
        Accessible.name: text
    }
    Label {
        objectName: "emptyText"
        anchors.centerIn: parent
        visible: root.status === CatalogList.Loaded && root.empty && root.emptyText.length > 0
        text: root.emptyText
        opacity: 0.7
        Accessible.name: text
    }
}
