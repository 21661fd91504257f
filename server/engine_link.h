// Joins the engine to the embedded HTTP servers: the engine opens and closes
// the main and streaming servers through the hooks installed here.
#pragma once

void InstallWebServerHooks();
