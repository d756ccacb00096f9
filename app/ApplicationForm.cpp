/*
 * Defines the single form record that the report is composed from.
 */
#include "app/ApplicationForm.h"

ApplicationFormRecord ApplicationForm;
