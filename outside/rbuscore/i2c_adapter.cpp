// The i2c-dev adapter: I2C_RDWR on a /dev/i2c-N node.
#include "outside/rbuscore/i2c_adapter.h"

#include <cerrno>

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>

#include "platform/core/unique_fd.h"

namespace outside {

namespace {

// Carries combined transfers to the kernel and owns the node's descriptor. openI2cDevAdapter()
// creates it only after the node has reported plain I2C support. The kernel reads into the
// callers' own vectors, so their sizes must be set beforehand.
class I2cDevAdapter final : public I2cAdapter {
public:
    explicit I2cDevAdapter(platform::UniqueFd fd) : fd_(std::move(fd)) {}

    bool transfer(std::vector<I2cMessage>& messages) override
    {
        // The kernel refuses more messages than this in one request.
        if (messages.empty() || messages.size() > I2C_RDWR_IOCTL_MAX_MSGS)
            return false;
        std::vector<i2c_msg> out(messages.size());
        for (std::size_t i = 0; i < messages.size(); ++i) {
            // The kernel's length field has 16 bits; a longer message would be cut by the cast
            // below.
            if (messages[i].data.size() > 0xFFFF)
                return false;
            out[i].addr = messages[i].address;
            out[i].flags = messages[i].read ? I2C_M_RD : 0;
            out[i].len = static_cast<__u16>(messages[i].data.size());
            out[i].buf = messages[i].data.data();
        }
        i2c_rdwr_ioctl_data request{out.data(), static_cast<__u32>(out.size())};
        int rc;
        do
            rc = ::ioctl(fd_.get(), I2C_RDWR, &request);
        while (rc < 0 && errno == EINTR);
        // On success the ioctl returns the number of messages carried out, so a smaller count is a
        // failure too.
        return rc == static_cast<int>(out.size());
    }

private:
    platform::UniqueFd fd_;
};

}  // namespace

std::unique_ptr<I2cAdapter> openI2cDevAdapter(const std::string& path)
{
    platform::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd.valid())
        return nullptr;
    // Only a node that speaks the combined transfers will do.
    unsigned long funcs = 0;
    if (::ioctl(fd.get(), I2C_FUNCS, &funcs) < 0 || !(funcs & I2C_FUNC_I2C))
        return nullptr;
    return std::make_unique<I2cDevAdapter>(std::move(fd));
}

}  // namespace outside
