// How the engine starts and stops the HTTP servers. The web server is built
// above the core, so the program installs hooks into it; until then the
// defaults report that no server started.
#pragma once

struct EngineHost;
struct ExtensionEntry;

struct WebServerHooks {
    // Registers the web interface's handlers and opens the main server on the
    // port or one of the nine after it: the port bound, 0 on failure.
    int (*openMainServer)(int port, const char* documentRoot, const char* bindAddress);
    void (*closeMainServer)();
    // Registers the streaming handlers and opens the streaming server: the port bound, 0 on failure.
    int (*openStreamingServer)(int port, int clientLimit, const char* documentRoot, const char* bindAddress);
    void (*closeStreamingServer)();
    // The number of extensions found in the folder.
    int (*loadExtensionList)(const char* folder, ExtensionEntry** head);
    void (*freeExtensionList)(ExtensionEntry** head);
};

// A null member keeps that operation's default.
void SetWebServerHooks(const WebServerHooks& hooks);

// Starts the main server of the engine's host: document root "htdocs" in the
// program folder, the host's port (else "overall.httpd.port"), bound to the
// loopback address unless "overall.httpd.remote" is set. The host's port
// becomes the port bound. 0, or -1 when it did not start.
int StartHttpServer();
// Closes the main server and frees the host's extension list.
void StopHttpServer(EngineHost& host);
// Loads the web extensions of the folder "extensions" into the host.
void LoadWebExtensions(EngineHost& host);
// The streaming server on the port with the document root, bound as
// "overall.streaming.bindIP" says (0 any address, 1 loopback, else the current
// item of "overall.streaming.ip"): the port bound, 0 on failure.
int StartStreamingServer(int port, const char* documentRoot);
void DestroyStreamingServer();
