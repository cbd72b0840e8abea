/*
 * Forwards product-string matching to the model table's lookup.
 */
#include "device/ModelIdentify.h"

#include "model/ModelTable.h"

int IdentifyModel(std::string_view productString)
{
    return ModelFromProductString(productString);
}
