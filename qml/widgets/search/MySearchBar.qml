import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Orvel

// One-line search field: a search icon at both ends, a filled background with
// curved corners and no border line. Reports every change of its text.
TextField {
    id: field
    objectName: "searchField"
    signal termChanged(string text)
    placeholderText: "Search Here"
    Accessible.name: "Search Here"
    Accessible.role: Accessible.EditableText
    font.pixelSize: Theme.textLarge
    leftPadding: 48
    rightPadding: 48
    topPadding: 12
    bottomPadding: 12
    color: Theme.text
    placeholderTextColor: Theme.hintText
    selectByMouse: true
    background: Rectangle {
        implicitHeight: Theme.fieldHeight
        radius: 24
        color: field.activeFocus ? Theme.fieldActive : Theme.field
    }
    onTextChanged: field.termChanged(text)

    Icon {
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        name: "search"
        size: 22
        color: Theme.dimText
    }
    Icon {
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        name: "search"
        size: 22
        color: Theme.dimText
    }
}
