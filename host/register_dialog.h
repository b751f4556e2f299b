// A small dialog that reads and writes one register through the bus gate's exports.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace host {

using ReadRegisterFn = int (*)(int id, int reg, int mask);
using WriteRegisterFn = int (*)(int id, int reg, int value, int mask);

// A hexadecimal number as typed ("3A", "0x3a", "ff"), up to 32 bits; nullopt for anything else.
std::optional<int> parseHex(const std::string& text);

// Either export may be missing (its button is then disabled). Every access is reported to `report`.
class RegisterDialog : public QDialog {
public:
    RegisterDialog(QWidget* parent, ReadRegisterFn read, WriteRegisterFn write,
                   std::function<void(const std::string&)> report);

    QLineEdit* deviceEdit() const { return device_; }
    QLineEdit* registerEdit() const { return register_; }
    QLineEdit* valueEdit() const { return value_; }
    QLineEdit* maskEdit() const { return mask_; }
    QPushButton* readButton() const { return readButton_; }
    QPushButton* writeButton() const { return writeButton_; }
    QString status() const;

private:
    struct Fields {
        int device;
        int reg;
        int mask;
    };
    std::optional<Fields> fields();
    void readRegister();
    void writeRegister();
    void setStatus(const std::string& text);

    ReadRegisterFn read_;
    WriteRegisterFn write_;
    std::function<void(const std::string&)> report_;
    QLineEdit* device_;
    QLineEdit* register_;
    QLineEdit* value_;
    QLineEdit* mask_;
    QPushButton* readButton_;
    QPushButton* writeButton_;
    QLabel* status_;
};

}  // namespace host
