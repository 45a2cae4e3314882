#pragma once
// The socket over Qt's QTcpSocket. Its signals arrive on the user-interface thread while the main loop
// delivers events, which is the notification model the protocol expects.
#include "net/Connection.h"

#include <memory>

class QTcpSocket;

namespace veyra {

class QtSocket : public SocketPort {
public:
    explicit QtSocket(SocketListener& listener);
    ~QtSocket() override;
    QtSocket(const QtSocket&) = delete;
    QtSocket& operator=(const QtSocket&) = delete;

    void Connect(const std::string& host, int port) override;
    void Write(std::string_view bytes) override;

private:
    void ReadAll();

    SocketListener& listener_;
    std::unique_ptr<QTcpSocket> socket_;
    bool connected_ = false;
};

} // namespace veyra
