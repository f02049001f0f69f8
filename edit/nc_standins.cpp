// Operations of interactive editing that are not there yet; each answers failure.

// Sends a text over the TCP command connection: none can be sent yet.
int NC_ApiSend(const char *text)
{
    return 0;
}
