#pragma once
// The server calls of completing a visit: the completion filing, lab orders,
// enrolling a new patient, the clinic's erase of the next draw and the user's
// keys. Every reply is examined: a filing the server did not confirm is reported
// as failed, never taken as done.
#include "mCompletion.h"

#include <QString>

struct TCallOutcome {
    bool Ok = false;
    QString Problem; // why it failed, in words for the user
    QString Reply;   // the first reply line
};

// "PLOV1 COMPTEST" with the filing as its one list parameter. Ok when the server
// answered and piece 1 of its reply is neither empty, "0" nor negative; a server
// error is caught and reported in Problem.
TCallOutcome FileCompletion(const TFilingList& list);

// "PLOV ORDER" with the patient, ordering provider, encounter location, order item
// and draw date (LabOrderDateTime). Refused with "0^reason"; a server error or an
// empty answer is a failure too.
TCallOutcome PlaceOrderCall(const QString& patientId, const QString& provider, const QString& location,
                            const QString& orderItem, const QString& drawDateTime);

// "PLOV1 PTENTER": the patient is added to the anticoagulation file.
TCallOutcome EnrolPatient(const QString& patientId);

// "PLOV1 TERASE" with the patient and the clinic; Ok false with the reply's piece 2
// when piece 1 is "0". Server errors pass on to the caller.
TCallOutcome EraseClinicDraw(const QString& patientId, const QString& clinicId);

// "QWWU HASKEY": true when the signed-on user holds the key.
bool UserHasKey(const QString& keyName);
