#include "soap/HTTPReqResp.h"
#include "RawHttpServer.h"
#include "TestHttpServer.h"

#include <gtest/gtest.h>

using namespace parlandor;
using namespace parlandor::soap;
using namespace parlandor::test;

TEST(Smoke, Post)
{
    TTestHttpServer server;
    server.Script("/soap", TScriptedResponse::Xml("<ok/>"));
    THTTPReqResp transport;
    transport.URL = server.Url("/soap");
    transport.SoapAction = "urn:x#y";
    TMemoryStream request("<req/>"), response;
    transport.Execute(request, response);
    EXPECT_EQ(response.Data(), "<ok/>");
    EXPECT_EQ(server.LastRequest().Header("SOAPAction"), "\"urn:x#y\"");
}
