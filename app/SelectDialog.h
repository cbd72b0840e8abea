#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;

// "Select Device": one instrument out of several found, the last one preselected.
class CSelectDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CSelectDialog(const QStringList& names, QWidget* parent = nullptr);

    // The chosen entry once the dialog closed with OK, -1 before or on Cancel.
    int SelectedIndex() const { return m_selected; }
    QComboBox* DeviceList() const { return m_list; }

    void accept() override;

private:
    QComboBox* m_list = nullptr;
    int m_selected = -1;
};
