// orvel-services: every remote service of the application on one HTTPS port
// of 127.0.0.1, fed from a content folder (see CONTENT.md).

#include "request_log.h"
#include "routes.h"
#include "tls_cert.h"

#include <httplib.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <pthread.h>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace orvel::services;

namespace {

// Command-line settings; port 0 asks for any free port, and an empty requestLog means no log is
// written.
struct Options {
    int port = 0;
    fs::path state;
    fs::path content;
    bool testControl = false;
    std::string requestLog;
};

void usage(std::ostream &out)
{
    out << "usage: orvel-services --port N --state DIR --content DIR [--test-control]\n"
           "  --port N          HTTPS port on 127.0.0.1 (0 picks a free one)\n"
           "  --state DIR       certificates, short links and marks are kept here\n"
           "  --content DIR     the content tree to serve\n"
           "  --test-control    enable POST /__control for fault injection in tests\n"
           "  --request-log F   append one line per answered request to F: METHOD PATH STATUS\n";
}

// Returns nullopt after printing the reason on stderr, and main then prints the usage and exits
// with 2; --help instead prints to stdout and exits with 0 at once.
std::optional<Options> parseOptions(int argc, char *argv[])
{
    Options options;
    bool hasState = false;
    bool hasContent = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as this option's value and moves i past it; nullopt when the
        // option is the last argument.
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string(argv[++i]);
        };
        if (arg == "--help" || arg == "-h") {
            usage(std::cout);
            std::exit(0);
        } else if (arg == "--test-control") {
            options.testControl = true;
        } else if (arg == "--port") {
            const auto v = value();
            char *end = nullptr;
            const long port = v ? std::strtol(v->c_str(), &end, 10) : -1;
            // strtol must consume the whole text, so a value like 80x or an empty one is refused,
            // as is any number outside 0 to 65535.
            if (!v || v->empty() || *end != '\0' || port < 0 || port > 65535) {
                std::cerr << "--port needs a number from 0 to 65535\n";
                return std::nullopt;
            }
            options.port = static_cast<int>(port);
        } else if (arg == "--request-log") {
            const auto v = value();
            if (!v || v->empty()) {
                std::cerr << "--request-log needs a file\n";
                return std::nullopt;
            }
            options.requestLog = *v;
        } else if (arg == "--state" || arg == "--content") {
            const auto v = value();
            if (!v || v->empty()) {
                std::cerr << arg << " needs a folder\n";
                return std::nullopt;
            }
            (arg == "--state" ? options.state : options.content) = *v;
            (arg == "--state" ? hasState : hasContent) = true;
        } else {
            std::cerr << "unknown argument: " << arg << "\n";
            return std::nullopt;
        }
    }
    if (!hasState || !hasContent) {
        std::cerr << "--state and --content are required\n";
        return std::nullopt;
    }
    return options;
}

} // namespace

int main(int argc, char *argv[])
{
    const auto options = parseOptions(argc, argv);
    if (!options) {
        usage(std::cerr);
        return 2;
    }
    std::error_code ec;
    // Only the content folder must already exist; the state folder is created below.
    if (!fs::is_directory(options->content, ec)) {
        std::cerr << "content folder not found: " << options->content.string() << "\n";
        return 2;
    }

    // Signals go to one waiting thread; every other thread is born with them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // This must happen before any thread starts, because threads inherit the mask, so the signals
    // stay pending for sigwait instead of reaching a worker.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A write to a socket the client has closed then returns an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    try {
        fs::create_directories(options->state);
        // Certificates live in the state folder's tls directory; the CA file path is printed at
        // start-up so clients can trust it.
        const auto tls = orvel::tls::ensureLocalCertificates((options->state / "tls").string());

        httplib::SSLServer server(tls.serverCert.c_str(), tls.serverKey.c_str());
        if (!server.is_valid()) {
            std::cerr << "cannot load the server certificate from " << (options->state / "tls").string() << "\n";
            return 1;
        }
        // Held test requests and live streams each keep a worker busy.
        server.new_task_queue = [] { return new httplib::ThreadPool(64); };
        // Idle keep-alive connections are dropped after two seconds, freeing their worker; request
        // bodies are limited to 1 MiB.
        server.set_keep_alive_timeout(2);
        server.set_payload_max_length(1024 * 1024);

        int port = options->port;
        if (port == 0) {
            // bind_to_any_port reports the chosen port, and a result of zero or less counts as
            // failure below.
            port = server.bind_to_any_port("127.0.0.1");
        } else if (!server.bind_to_port("127.0.0.1", port)) {
            port = -1;
        }
        if (port <= 0) {
            std::cerr << "cannot listen on 127.0.0.1:" << options->port << "\n";
            return 1;
        }
        // The bound port, not a requested 0, goes into selfHost, so addresses the services hand
        // out point back at this listener.
        const std::string selfHost = "127.0.0.1:" + std::to_string(port);

        // Control exists only with --test-control; installRoutes adds its endpoints and hooks only
        // when it is present.
        Services services{
            selfHost,
            StaticFiles(options->content),
            CatalogueSearch(options->content / "cdn" / "albumjson"),
            LinkStore((options->state / "links.sqlite").string()),
            MarkStore((options->state / "analytics.sqlite").string()),
            DailyLists(options->content / "daily" / "programmes.json", selfHost),
            options->testControl ? std::make_unique<Control>() : nullptr,
        };
        installRoutes(server, services);
        std::unique_ptr<RequestLog> requestLog;
        if (!options->requestLog.empty()) {
            requestLog = std::make_unique<RequestLog>(options->requestLog);
            if (!requestLog->isOpen()) {
                std::cerr << "cannot write the request log " << options->requestLog << "\n";
                return 1;
            }
            // The logger holds a raw pointer; requestLog stays in this scope until after the
            // server has stopped listening.
            server.set_logger([log = requestLog.get()](const httplib::Request &req, const httplib::Response &res) {
                log->write(req.method, req.path, res.status);
            });
        }

        // Waits for SIGINT or SIGTERM, then sets stopping so live streams end, releases requests
        // held by Control, and stops the server, which makes listen_after_bind return.
        std::thread signalWaiter([&] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            services.stopping = true;
            if (services.control)
                services.control->shutdown();
            server.stop();
        });

        std::cout << "CA file: " << tls.caCert << "\n"
                  << "listening on " << selfHost << std::endl;
        // Blocks until the server stops, whether by signal or on its own.
        const bool listened = server.listen_after_bind();
        // Wake the waiter if the server ended by itself.
        pthread_kill(signalWaiter.native_handle(), SIGTERM);
        signalWaiter.join();
        std::cerr << "stopped" << std::endl;
        // Exits with 0 after a normal stop and 1 if listening failed; an exception thrown during
        // set-up is reported below and also gives 1.
        return listened ? 0 : 1;
    } catch (const std::exception &e) {
        std::cerr << "orvel-services: " << e.what() << "\n";
        return 1;
    }
}
