#pragma once

#include <QByteArray>
#include <QMap>

#include <cups/cups.h>

// The newest job's attributes on the test's print server, as it answers
// Get-Jobs for them, each as its text.
inline QMap<QByteArray, QByteArray> newestJobAttributes()
{
    QMap<QByteArray, QByteArray> job;
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response)
        return job;
    int newest = 0;
    QMap<QByteArray, QByteArray> current;
    int currentId = 0;
    const auto close = [&] {
        if (currentId > newest) {
            newest = currentId;
            job = current;
        }
        current.clear();
        currentId = 0;
    };
    for (ipp_attribute_t *a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        if (!ippGetName(a)) {
            close();
            continue;
        }
        if (ippGetGroupTag(a) != IPP_TAG_JOB)
            continue;
        char value[1024];
        ippAttributeString(a, value, sizeof value);
        current.insert(ippGetName(a), value);
        if (qstrcmp(ippGetName(a), "job-id") == 0)
            currentId = ippGetInteger(a, 0);
    }
    close();
    ippDelete(response);
    return job;
}
