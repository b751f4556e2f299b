// A small dialog that reads and writes one register through the bus gate's exports.
#include "host/register_dialog.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace host {

namespace {

// Builds a form of four hexadecimal fields and two buttons that call the read and write functions
// given to the constructor. A click parses the text through fields() and parseHex(), and the
// function is called only when every number it needs is valid. Results and input errors alike go
// through setStatus(), which shows them and passes them to the report callback. readLine() and
// writeLine() also feed the size estimate of ResultLine, so changing their wording changes the
// width of the dialog.
const char kBadFields[] = "Device id, register and mask must be hexadecimal numbers";
const char kBadValue[] = "The value must be a hexadecimal number";

std::string hex(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

// The result lines, of numbers as shown.
std::string readLine(const std::string& device, const std::string& reg, const std::string& mask,
                     const std::string& value)
{
    return "ReadRBUSMP(" + device + ", " + reg + ", " + mask + ") = " + value;
}

std::string writeLine(const std::string& device, const std::string& reg, const std::string& value,
                      const std::string& mask, const std::string& result)
{
    return "WriteRBUSMP(" + device + ", " + reg + ", " + value + ", " + mask + ") = " + result;
}

// The digit of `digits` that is widest at the font: digits need not share a width.
char widest(const QFontMetrics& metrics, const std::string& digits)
{
    // The result of max_element is dereferenced at once, so digits must not be empty.
    return *std::max_element(digits.begin(), digits.end(), [&](char a, char b) {
        return metrics.horizontalAdvance(QChar(a)) < metrics.horizontalAdvance(QChar(b));
    });
}

// The result line keeps room for the longest line it can show from the start, so the dialog opens
// wide enough for every result: a shown window is not sure to grow (a window manager may keep its
// size), and a dialog that widens with each longer result jumps under the user's pointer.
class ResultLine : public QLabel {
public:
    QSize sizeHint() const override { return withRoom(QLabel::sizeHint()); }
    QSize minimumSizeHint() const override { return withRoom(QLabel::minimumSizeHint()); }

private:
    // Only ever enlarges the size it is given. The sample lines come from the same functions as
    // the real results, and both error texts are measured too, so a new kind of status text has to
    // be added to this list to get its room.
    QSize withRoom(QSize size) const
    {
        const QFontMetrics metrics = fontMetrics();
        // Eight hex digits, or a sign and ten decimal ones, at the widest.
        const std::string n = std::string("0x").append(8, widest(metrics, "0123456789ABCDEF"));
        const std::string result = std::string("-").append(10, widest(metrics, "0123456789"));
        QSize text;
        for (const std::string& line : {readLine(n, n, n, n), writeLine(n, n, n, n, result),
                                        std::string(kBadFields), std::string(kBadValue)})
            text = text.expandedTo(metrics.size(Qt::TextSingleLine, QString::fromStdString(line)));
        const int m = margin();
        // The measured text excludes the label's frame and margin, so both are added before the
        // sizes are compared.
        return size.expandedTo(text.grownBy(contentsMargins() + QMargins(m, m, m, m)));
    }
};

}  // namespace

std::optional<int> parseHex(const std::string& text)
{
    std::string digits = text;
    while (!digits.empty() && digits.front() == ' ')
        digits.erase(digits.begin());
    while (!digits.empty() && digits.back() == ' ')
        digits.pop_back();
    // Needs more than two characters, so a bare "0x" keeps its x and is rejected by the digit
    // check below.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.erase(0, 2);
    // Eight digits are the most that fit in 32 bits, so strtoul cannot overflow; leading zeros
    // count towards the limit.
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    for (char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    // The bit pattern is kept, not the magnitude: "FFFFFFFF" becomes -1 and "300A" becomes 12298.
    return static_cast<int>(static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 16)));
}

RegisterDialog::RegisterDialog(QWidget* parent, ReadRegisterFn read, WriteRegisterFn write,
                               std::function<void(const std::string&)> report)
    : QDialog(parent), read_(read), write_(write), report_(std::move(report))
{
    setWindowTitle("Register");
    device_ = new QLineEdit("42");
    register_ = new QLineEdit("300A");
    value_ = new QLineEdit("0");
    mask_ = new QLineEdit("FF");
    readButton_ = new QPushButton("Read");
    writeButton_ = new QPushButton("Write");
    status_ = new ResultLine;
    readButton_->setEnabled(read_ != nullptr);
    writeButton_->setEnabled(write_ != nullptr);

    auto* form = new QFormLayout;
    form->addRow("Device id (hex)", device_);
    form->addRow("Register (hex)", register_);
    form->addRow("Value (hex)", value_);
    form->addRow("Mask (hex)", mask_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(readButton_);
    buttons->addWidget(writeButton_);
    // The widgets above were created without a parent; this layout, installed on the dialog, makes
    // the dialog their owner.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(status_);

    connect(readButton_, &QPushButton::clicked, this, [this] { readRegister(); });
    connect(writeButton_, &QPushButton::clicked, this, [this] { writeRegister(); });
}

QString RegisterDialog::status() const
{
    return status_->text();
}

// Parses the three numbers that both accesses need. The value is left out, so a read works
// whatever the value field holds. On failure the error is already on the status line, and callers
// just return.
std::optional<RegisterDialog::Fields> RegisterDialog::fields()
{
    const auto device = parseHex(device_->text().toStdString());
    const auto reg = parseHex(register_->text().toStdString());
    const auto mask = parseHex(mask_->text().toStdString());
    if (!device || !reg || !mask) {
        setStatus(kBadFields);
        return std::nullopt;
    }
    return Fields{*device, *reg, *mask};
}

void RegisterDialog::readRegister()
{
    const auto f = fields();
    if (!f || !read_)
        return;
    const int value = read_(f->device, f->reg, f->mask);
    // Goes through unsigned so that -1 shows as FFFFFFFF, a form parseHex() accepts, and the value
    // read can be edited and written back.
    value_->setText(QString::number(static_cast<unsigned>(value), 16).toUpper());
    setStatus(readLine(hex(f->device), hex(f->reg), hex(f->mask), hex(value)));
}

void RegisterDialog::writeRegister()
{
    const auto f = fields();
    const auto value = parseHex(value_->text().toStdString());
    // Reported only when the other fields are good; otherwise it would replace the message
    // fields() has just set.
    if (f && !value)
        setStatus(kBadValue);
    if (!f || !value || !write_)
        return;
    const int result = write_(f->device, f->reg, *value, f->mask);
    setStatus(writeLine(hex(f->device), hex(f->reg), hex(*value), hex(f->mask), std::to_string(result)));
}

void RegisterDialog::setStatus(const std::string& text)
{
    status_->setText(QString::fromStdString(text));
    if (report_)
        report_(text);
}

}  // namespace host
