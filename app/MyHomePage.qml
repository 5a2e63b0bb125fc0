import QtQuick
import QtQuick.Controls.Material
import Brenvo.Pakbon
import Brenvo.Field

// The home screen: the selection field and the button that fills it, centred below the app bar.
Page {
    id: page

    required property MyHomePageState homeState

    header: ToolBar {
        // The shadow of a raised bar is a layer effect that Qt Quick's software renderer
        // cannot draw, and it then drops the bar's background with it.
        Material.elevation: 0

        Label {
            objectName: "appBarTitle"
            anchors.fill: parent
            leftPadding: 16
            rightPadding: 16
            verticalAlignment: Text.AlignVCenter
            text: page.title
            elide: Text.ElideRight
            font.pixelSize: 20
            font.weight: Font.Medium
        }
    }

    Row {
        anchors.centerIn: parent
        spacing: 8

        SelectionField {
            objectName: "selectionField"
            width: 200
            anchors.verticalCenter: parent.verticalCenter
            placeholderText: "De files"
            runSeparator: ", "
            text: page.homeState.controller.text
            onTextEdited: page.homeState.controller.text = text
        }

        Button {
            objectName: "chooseButton"
            anchors.verticalCenter: parent.verticalCenter
            text: "Kies de files"
            Accessible.name: text
            flat: true
            font.capitalization: Font.MixedCase
            // Tab reaches the button on every platform, macOS included.
            focusPolicy: Qt.StrongFocus
            Material.foreground: Material.primary
            onClicked: page.homeState.ON_SelectSpreadsheet()
        }
    }
}
