// The pages that only report: system information, the extension list, the
// run's statistics and sensors, media information, the queue report, the
// read benchmark and the Windows Media codec list. HttpHandlerFn rows of the
// main table; none changes settings or the queue.
#pragma once

#include "server/http_server.h"

#include <string>
#include <string_view>

uint32_t HandleSysXml(HttpRequestParam* param);
uint32_t HandleSysInfoScript(HttpRequestParam* param);
uint32_t HandleAppInfo(HttpRequestParam* param);

uint32_t HandleStats(HttpRequestParam* param);
uint32_t HandleSensors(HttpRequestParam* param);
// The figure of a sensor id (see status_pages.cpp); 0 for an unknown id and
// for the running task's figures while none runs.
float GetSensorValue(uint32_t id);

uint32_t HandleMediaInfoXml(HttpRequestParam* param);
// A name from the media-information tool's text as an XML element name:
// '(' and ')' dropped, every character that may not stand in a name '_', and
// '_' before a first character that may not begin one.
std::string MediaInfoElementName(std::string_view text);

uint32_t HandleReportXml(HttpRequestParam* param);
uint32_t HandleReadBenchmark(HttpRequestParam* param);
uint32_t HandleWmCodecsXml(HttpRequestParam* param);
