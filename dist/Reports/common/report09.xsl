<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="commonTemplates.xsl"/>
  <xsl:include href="texts.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="no"/>
  <!-- Speed warnings: per vehicle (ROW) the events (children with an EVENTTIME). -->
  <xsl:template match="/REPORT">
    <xsl:call-template name="page">
      <xsl:with-param name="title" select="$t-speed"/>
      <xsl:with-param name="content">
        <xsl:for-each select="ROW">
          <xsl:call-template name="group-heading"><xsl:with-param name="text" select="CAR_NAME"/></xsl:call-template>
          <table>
            <xsl:call-template name="table-attributes"/>
            <tr>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-time"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-speed-col"/></xsl:call-template>
            </tr>
            <xsl:for-each select="*[string-length(EVENTTIME) &gt; 2]">
              <tr>
                <xsl:call-template name="stripe"/>
              <xsl:call-template name="td"><xsl:with-param name="value" select="EVENTTIME"/></xsl:call-template>
              <xsl:call-template name="num"><xsl:with-param name="value" select="EVENTSPEED"/></xsl:call-template>
              </tr>
            </xsl:for-each>
            <xsl:if test="not(*[string-length(EVENTTIME) &gt; 2])">
              <xsl:call-template name="none-row"><xsl:with-param name="columns" select="2"/></xsl:call-template>
            </xsl:if>
          </table>
        </xsl:for-each>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>
</xsl:stylesheet>
